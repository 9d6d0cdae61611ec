#include "shell/plot_svg.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "shell/table_figures.h"

namespace gclkgamma::shell {
namespace {

constexpr double kWidth = 880;
constexpr double kHeight = 560;
constexpr double kLeft = 92;
constexpr double kRight = kWidth - 28;
constexpr double kTop = 78;
constexpr double kBottom = kHeight - 64;
constexpr int kLastCode = 255;
constexpr int kIdealSamplesPerCode = 4;

constexpr const char *kResultColour = "#1f5fa8";
// The result curves of a three-channel run.
constexpr std::array<const char *, 3> kChannelColours{"#d62728", "#2ca02c", "#1f5fa8"};
constexpr const char *kIdealColour = "#d9731a";
constexpr const char *kCountsColour = "#7a7a7a";

std::string escapeXml(const std::string &text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

struct Point {
    double x;
    double y;
};

struct Tick {
    double value;
    std::string label;  // empty for a minor tick
};

// The vertical scale: a value range, its ticks and the map to pixels.
struct YScale {
    YAxis axis;
    double lo;
    double hi;
    std::vector<Tick> ticks;

    bool shows(double v) const { return std::isfinite(v) && (axis == YAxis::kLinear || v > 0); }

    double pixel(double v) const {
        const double t = axis == YAxis::kLinear
                             ? (v - lo) / (hi - lo)
                             : (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo));
        return kBottom - t * (kBottom - kTop);
    }
};

double pixelX(double code) { return kLeft + code / kLastCode * (kRight - kLeft); }

// 1, 2 or 5 times a power of ten, at least `rough`.
double niceStep(double rough) {
    const double decade = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * decade >= rough) {
            return m * decade;
        }
    }
    return 10.0 * decade;
}

std::string numberLabel(double v) {
    if (v == 0) {
        return "0";
    }
    return fmt::format("{:g}", v);
}

YScale linearScale(double lo, double hi) {
    YScale scale{YAxis::kLinear, 0, 0, {}};
    lo = std::min(lo, 0.0);
    hi = std::max(hi, lo + 1.0);
    double step;
    if (lo == 0 && hi > 32768 && hi <= 65536) {
        // The 16-bit range itself, in eighths.
        step = 8192;
    } else {
        step = niceStep((hi - lo) / 8);
    }
    scale.lo = std::floor(lo / step) * step;
    scale.hi = std::ceil(hi / step) * step;
    for (double v = scale.lo; v <= scale.hi + step / 2; v += step) {
        scale.ticks.push_back({v, numberLabel(v)});
    }
    return scale;
}

YScale logScale(double smallestPositive, double hi) {
    YScale scale{YAxis::kLogarithmic, 0, 0, {}};
    int top = static_cast<int>(std::ceil(std::log10(std::max(hi, 10.0))));
    // One decade below the smallest entry shown, so the lifted dark end stands
    // clear of the axis; never more than seven decades in all.
    int bottom = static_cast<int>(std::floor(std::log10(smallestPositive))) - 1;
    bottom = std::clamp(bottom, top - 7, top - 1);
    scale.lo = std::pow(10.0, bottom);
    scale.hi = std::pow(10.0, top);
    for (int d = bottom; d <= top; ++d) {
        const double decade = std::pow(10.0, d);
        scale.ticks.push_back({decade, numberLabel(decade)});
        if (d < top) {
            for (int m = 2; m <= 9; ++m) {
                scale.ticks.push_back({m * decade, {}});
            }
        }
    }
    return scale;
}

// The power law (x/255)^gamma sampled between the codes, times `top`.
std::vector<Point> idealCurve(float gamma, double top) {
    std::vector<Point> points;
    const int samples = kLastCode * kIdealSamplesPerCode;
    for (int s = 0; s <= samples; ++s) {
        const double x = static_cast<double>(s) / kIdealSamplesPerCode;
        points.push_back({x, top * std::pow(x / kLastCode, static_cast<double>(gamma))});
    }
    return points;
}

std::vector<Point> resultCurve(const Table &result) {
    std::vector<Point> points;
    for (std::size_t i = 0; i < result.size(); ++i) {
        points.push_back({static_cast<double>(i), static_cast<double>(result[i])});
    }
    return points;
}

// An SVG path through the points the scale can show; a point it cannot show
// breaks the line.
std::string pathData(const std::vector<Point> &points, const YScale &scale) {
    std::string d;
    bool penDown = false;
    for (const Point &p : points) {
        if (!scale.shows(p.y)) {
            penDown = false;
            continue;
        }
        d += fmt::format("{}{:.2f},{:.2f} ", penDown ? "L" : "M", pixelX(p.x), scale.pixel(p.y));
        penDown = true;
    }
    if (!d.empty()) {
        d.pop_back();
    }
    return d;
}

// One curve of the plot and its line in the legend.
struct Curve {
    std::vector<Point> points;
    const char *colour;
    const char *width;
    const char *dash;  // "" for a solid line
    bool markers;      // a dot on every entry (the tables, not the ideal laws)
    std::string label; // XML text, entities allowed
    int legendRank;    // lines of the legend, top to bottom
};

// The curves of a run: for one channel the result, the ideal law over the
// 16-bit range and the law in gray-level counts; for three channels each
// channel's result and ideal law in its colour.
std::vector<Curve> curvesOf(const Run &run) {
    std::vector<Curve> curves;
    const Tables &first = run.channels.front().tables;
    // The cutoff stage spreads the real gray level's R + 1 counts over all
    // 2^bits slots of the scan order, so the result follows the power law over
    // the whole 16-bit range; the same law in gray-level counts, scaled like
    // the result, tops out at L * 2^(16 - bits) instead.
    const double countsTop = first.realGrayLevel * std::ldexp(1.0, 16 - first.grayLevelBit);
    if (!run.threeChannels()) {
        const Channel &channel = run.channels.front();
        const Table &result = channel.tables.result;
        const std::string resultLabel =
            result.empty() ? std::string("result table: empty (the cutoff stage refused)")
                           : fmt::format("result table ({} distinct levels)",
                                         analyzeTable(result).distinctLevels);
        curves.push_back({idealCurve(channel.gamma, countsTop), kCountsColour, "1.4", "2 3", false,
                          fmt::format("ideal in gray levels L&#183;(i/255)^&#947; &#215; "
                                      "2^(16&#8722;bits), L = {}",
                                      first.realGrayLevel),
                          2});
        curves.push_back({idealCurve(channel.gamma, 65536.0), kIdealColour, "2", "7 4", false,
                          "ideal 65536&#183;(i/255)^&#947;", 1});
        curves.push_back({resultCurve(result), kResultColour, "1.6", "", true,
                          escapeXml(resultLabel), 0});
        return curves;
    }
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        const Channel &channel = run.channels[i];
        curves.push_back({idealCurve(channel.gamma, 65536.0), kChannelColours[i], "1.2", "7 4",
                          false,
                          fmt::format("{} ideal 65536&#183;(i/255)^{}", channelName(run, i),
                                      formatSingle(channel.gamma)),
                          static_cast<int>(3 + i)});
    }
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        const Channel &channel = run.channels[i];
        const Table &result = channel.tables.result;
        const std::string label =
            result.empty()
                ? fmt::format("{} result table: empty (the cutoff stage refused)",
                              channelName(run, i))
                : fmt::format("{} result table, gamma {} ({} distinct levels)",
                              channelName(run, i), formatSingle(channel.gamma),
                              analyzeTable(result).distinctLevels);
        curves.push_back(
            {resultCurve(result), kChannelColours[i], "1.6", "", true, escapeXml(label),
             static_cast<int>(i)});
    }
    return curves;
}

// The vertical scale that shows every curve.
YScale scaleFor(const std::vector<Curve> &curves, YAxis axis) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    double smallestTable = lo;  // smallest positive entry of a table
    double smallestIdeal = lo;  // and of an ideal law
    for (const Curve &curve : curves) {
        for (const Point &p : curve.points) {
            if (!std::isfinite(p.y)) {
                continue;
            }
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
            if (p.y > 0) {
                double &smallest = curve.markers ? smallestTable : smallestIdeal;
                smallest = std::min(smallest, p.y);
            }
        }
    }
    if (!std::isfinite(lo)) {
        lo = 0;
        hi = 1;
    }
    double smallestPositive = smallestTable;
    if (!std::isfinite(smallestPositive)) {
        smallestPositive = std::isfinite(smallestIdeal) ? smallestIdeal : 1.0;
    }
    return axis == YAxis::kLinear ? linearScale(lo, hi) : logScale(smallestPositive, hi);
}

// The document's head: the title, the clip path, the background and the two
// heading lines.
std::string headSection(const std::string &title, const std::string &subtitle) {
    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"{0}\" height=\"{1}\" "
        "viewBox=\"0 0 {0} {1}\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n",
        kWidth, kHeight);
    svg += fmt::format("<title>{}</title>\n", escapeXml(title));
    svg += fmt::format(
        "<defs><clipPath id=\"plot-area\"><rect x=\"{:.2f}\" y=\"{:.2f}\" width=\"{:.2f}\" "
        "height=\"{:.2f}\"/></clipPath></defs>\n",
        kLeft, kTop, kRight - kLeft, kBottom - kTop);
    svg += fmt::format("<rect width=\"{}\" height=\"{}\" fill=\"white\"/>\n", kWidth, kHeight);
    // The settings line is long: the title's size shrinks until it fits the
    // width (a bold sans-serif letter is about 0.62 em wide on average).
    const double titleSize =
        std::min(17.0, (kWidth - 40) / (0.62 * static_cast<double>(std::max<std::size_t>(title.size(), 1))));
    svg += fmt::format(
        "<text x=\"{:.2f}\" y=\"28\" text-anchor=\"middle\" font-size=\"{:.1f}\" "
        "font-weight=\"bold\">{}</text>\n",
        kWidth / 2, titleSize, escapeXml(title));
    svg += fmt::format(
        "<text x=\"{:.2f}\" y=\"52\" text-anchor=\"middle\" font-size=\"13\" "
        "fill=\"#444\">{}</text>\n",
        kWidth / 2, subtitle);
    return svg;
}

// Grid and y ticks, then x ticks: every 32 codes and the last code.
std::string gridSection(const YScale &scale) {
    std::string svg = "<g font-size=\"12\" fill=\"#222\">\n";
    for (const Tick &tick : scale.ticks) {
        const double y = scale.pixel(tick.value);
        const bool major = !tick.label.empty();
        svg += fmt::format(
            "<line x1=\"{:.2f}\" y1=\"{:.2f}\" x2=\"{:.2f}\" y2=\"{:.2f}\" stroke=\"{}\" "
            "stroke-width=\"1\"/>\n",
            kLeft, y, kRight, y, major ? "#d8d8d8" : "#efefef");
        svg += fmt::format(
            "<line x1=\"{:.2f}\" y1=\"{:.2f}\" x2=\"{:.2f}\" y2=\"{:.2f}\" stroke=\"#222\"/>\n",
            kLeft - (major ? 6 : 3), y, kLeft, y);
        if (major) {
            svg += fmt::format(
                "<text x=\"{:.2f}\" y=\"{:.2f}\" text-anchor=\"end\">{}</text>\n", kLeft - 9,
                y + 4, tick.label);
        }
    }
    for (const int code : {0, 32, 64, 96, 128, 160, 192, 224, kLastCode}) {
        const double x = pixelX(code);
        svg += fmt::format(
            "<line x1=\"{0:.2f}\" y1=\"{1:.2f}\" x2=\"{0:.2f}\" y2=\"{2:.2f}\" stroke=\"#d8d8d8\"/>\n",
            x, kTop, kBottom);
        svg += fmt::format(
            "<line x1=\"{0:.2f}\" y1=\"{1:.2f}\" x2=\"{0:.2f}\" y2=\"{2:.2f}\" stroke=\"#222\"/>\n",
            x, kBottom, kBottom + 6);
        svg += fmt::format("<text x=\"{:.2f}\" y=\"{:.2f}\" text-anchor=\"middle\">{}</text>\n", x,
                           kBottom + 21, code);
    }
    return svg + "</g>\n";
}

// Axes and their labels.
std::string axesSection(YAxis axis) {
    std::string svg;
    svg += fmt::format(
        "<rect x=\"{:.2f}\" y=\"{:.2f}\" width=\"{:.2f}\" height=\"{:.2f}\" fill=\"none\" "
        "stroke=\"#222\"/>\n",
        kLeft, kTop, kRight - kLeft, kBottom - kTop);
    svg += fmt::format(
        "<text x=\"{:.2f}\" y=\"{:.2f}\" text-anchor=\"middle\" font-size=\"14\">input code</text>\n",
        (kLeft + kRight) / 2, kHeight - 18);
    svg += fmt::format(
        "<text transform=\"translate(24 {:.2f}) rotate(-90)\" text-anchor=\"middle\" "
        "font-size=\"14\">output value (16-bit scale{})</text>\n",
        (kTop + kBottom) / 2, axis == YAxis::kLinear ? "" : ", logarithmic");
    return svg;
}

// The limits of a 16-bit register, 0 and 65535, drawn where some result
// entry lies beyond them: the warning's "outside 0..65535" made visible.
std::string limitsSection(const Run &run, const YScale &scale) {
    bool outside = false;
    for (const Channel &channel : run.channels) {
        for (const int32_t entry : channel.tables.result) {
            outside = outside || entry < 0 || entry > 65535;
        }
    }
    if (!outside) {
        return {};
    }
    std::string svg = "<g class=\"limits\" font-size=\"12\" fill=\"#b00020\">\n";
    for (const double limit : {0.0, 65535.0}) {
        if (!scale.shows(limit) || limit < scale.lo || limit > scale.hi) {
            continue;
        }
        const double y = scale.pixel(limit);
        svg += fmt::format(
            "<line x1=\"{:.2f}\" y1=\"{:.2f}\" x2=\"{:.2f}\" y2=\"{:.2f}\" stroke=\"#b00020\" "
            "stroke-width=\"1.2\" stroke-dasharray=\"4 3\"/>\n",
            kLeft, y, kRight, y);
        svg += fmt::format(
            "<text x=\"{:.2f}\" y=\"{:.2f}\" text-anchor=\"end\">16-bit limit {}</text>\n",
            kRight - 6, y - 5, limit == 0 ? "0" : "65535");
    }
    return svg + "</g>\n";
}

// Curves, clipped to the plot area: the lines in order, then the markers of
// the tables.
std::string curvesSection(const std::vector<Curve> &curves, const YScale &scale) {
    std::string svg = "<g clip-path=\"url(#plot-area)\" fill=\"none\">\n";
    for (const Curve &curve : curves) {
        const std::string path = pathData(curve.points, scale);
        if (path.empty()) {
            continue;
        }
        svg += fmt::format("<path d=\"{}\" stroke=\"{}\" stroke-width=\"{}\"{}/>\n", path,
                           curve.colour, curve.width,
                           curve.dash[0] != '\0'
                               ? fmt::format(" stroke-dasharray=\"{}\"", curve.dash)
                               : std::string());
    }
    for (const Curve &curve : curves) {
        if (!curve.markers) {
            continue;
        }
        svg += fmt::format("<g fill=\"{}\" stroke=\"none\">\n", curve.colour);
        for (const Point &p : curve.points) {
            if (scale.shows(p.y)) {
                svg += fmt::format("<circle cx=\"{:.2f}\" cy=\"{:.2f}\" r=\"1.7\"/>\n", pixelX(p.x),
                                   scale.pixel(p.y));
            }
        }
        svg += "</g>\n";
    }
    return svg + "</g>\n";
}

// Legend in the corner that hides the fewest curve points; a rising curve
// usually leaves the top left free on a linear axis and the bottom right on a
// logarithmic one, so those are tried first.  The tables come first in it.
std::string legendSection(const std::vector<Curve> &curves, const YScale &scale, YAxis axis) {
    constexpr double kLegendWidth = 445;
    constexpr double kLineHeight = 20;
    constexpr double kInset = 14;
    const double legendHeight = 14 + kLineHeight * static_cast<double>(curves.size());
    const Point topLeft{kLeft + kInset, kTop + kInset};
    const Point bottomRight{kRight - kInset - kLegendWidth, kBottom - kInset - legendHeight};
    const Point topRight{bottomRight.x, topLeft.y};
    const Point bottomLeft{topLeft.x, bottomRight.y};
    const std::array<Point, 4> corners =
        axis == YAxis::kLinear ? std::array<Point, 4>{topLeft, bottomRight, topRight, bottomLeft}
                              : std::array<Point, 4>{bottomRight, topLeft, bottomLeft, topRight};
    const auto hidden = [&](const Point &corner) {
        std::size_t count = 0;
        for (const Curve &curve : curves) {
            for (const Point &p : curve.points) {
                // One point per input code on every curve.
                if (p.x != std::floor(p.x) || !scale.shows(p.y)) {
                    continue;
                }
                const double x = pixelX(p.x);
                const double y = scale.pixel(p.y);
                count += x >= corner.x && x <= corner.x + kLegendWidth && y >= corner.y &&
                         y <= corner.y + legendHeight;
            }
        }
        return count;
    };
    Point legend = corners[0];
    std::size_t leastHidden = hidden(legend);
    for (const Point &corner : corners) {
        if (const std::size_t n = hidden(corner); n < leastHidden) {
            legend = corner;
            leastHidden = n;
        }
    }
    const double lx = legend.x;
    const double ly = legend.y;
    std::string svg = "<g font-size=\"13\">\n";
    svg += fmt::format(
        "<rect x=\"{:.2f}\" y=\"{:.2f}\" width=\"{}\" height=\"{}\" fill=\"white\" "
        "fill-opacity=\"0.92\" stroke=\"#999\"/>\n",
        lx, ly, kLegendWidth, legendHeight);
    double y = ly + 18;
    const auto line = [&](const Curve &curve) {
        svg += fmt::format(
            "<line x1=\"{:.2f}\" y1=\"{:.2f}\" x2=\"{:.2f}\" y2=\"{:.2f}\" stroke=\"{}\" "
            "stroke-width=\"{}\"{}/>\n",
            lx + 10, y, lx + 42, y, curve.colour, curve.width,
            curve.dash[0] != '\0' ? fmt::format(" stroke-dasharray=\"{}\"", curve.dash)
                                  : std::string());
        if (curve.markers) {
            svg += fmt::format("<circle cx=\"{:.2f}\" cy=\"{:.2f}\" r=\"2.2\" fill=\"{}\"/>\n",
                               lx + 26, y, curve.colour);
        }
        svg += fmt::format("<text x=\"{:.2f}\" y=\"{:.2f}\">{}</text>\n", lx + 50, y + 4,
                           curve.label);
        y += kLineHeight;
    };
    std::vector<const Curve *> ranked;
    for (const Curve &curve : curves) {
        ranked.push_back(&curve);
    }
    std::sort(ranked.begin(), ranked.end(),
              [](const Curve *a, const Curve *b) { return a->legendRank < b->legendRank; });
    for (const Curve *curve : ranked) {
        line(*curve);
    }
    return svg + "</g>\n";
}

}  // namespace

std::string renderPlot(const Run &run, YAxis axis) {
    const std::vector<Curve> curves = curvesOf(run);
    const YScale scale = scaleFor(curves, axis);
    const Tables &first = run.channels.front().tables;
    const std::string title = "Gamma table: " + settingsLine(run);
    const int shift = 16 - first.grayLevelBit;
    const std::string subtitle = fmt::format(
        "real gray level {}, bit depth {}, result = cutoff &#215; {}; {} y axis",
        first.realGrayLevel, first.grayLevelBit, int64_t{1} << shift,
        axis == YAxis::kLinear ? "linear" : "logarithmic");
    return headSection(title, subtitle) + gridSection(scale) + axesSection(axis) +
           limitsSection(run, scale) + curvesSection(curves, scale) + legendSection(curves, scale, axis) + "</svg>\n";
}

}  // namespace gclkgamma::shell
