#include "page_session.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "computation.h"
#include "context/gamma_correction.h"
#include "formats.h"
#include "pipeline/compute.h"
#include "pipeline/validation.h"
#include "summary.h"

namespace gclkgamma::web {
namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// The text after an optional leading '+'; nothing for "+-...".
std::optional<std::string_view> withoutPlus(std::string_view body) {
    if (!body.empty() && body.front() == '+') {
        body.remove_prefix(1);
        if (!body.empty() && body.front() == '-') {
            return std::nullopt;
        }
    }
    return body;
}

// A whole decimal integer, as the tool reads its integer options.
std::optional<int64_t> parseDecimalInteger(std::string_view text) {
    const std::optional<std::string_view> body = withoutPlus(text);
    if (!body || body->empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    const char *const last = body->data() + body->size();
    const auto [ptr, ec] = std::from_chars(body->data(), last, value, 10);
    if (ec != std::errc{} || ptr != last) {
        return std::nullopt;
    }
    return value;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The forms the tool's gamma accepts: a decimal with optional fraction and
// exponent, "inf", "infinity" or "nan" in any case, after an optional sign.
// No hexadecimal, no blanks.
bool isDecimalReal(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    if (equalsIgnoringCase(text, "inf") || equalsIgnoringCase(text, "infinity") ||
        equalsIgnoringCase(text, "nan")) {
        return true;
    }
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i - start;
    };
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == text.size();
}

// A real number rounded once to single precision (strtof), as the tool stores
// its gamma.
std::optional<float> parseSingle(std::string_view text) {
    const std::optional<std::string_view> body = withoutPlus(text);
    if (!body || !isDecimalReal(*body)) {
        return std::nullopt;
    }
    const std::string digits(*body);
    return std::strtof(digits.c_str(), nullptr);
}

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

struct Int32Field {
    const char *key;
    const char *label;
    const std::string &text;
    int32_t *target;
};

void readInt32(const Int32Field &field, std::vector<FieldError> &errors) {
    const std::string text = trimmed(field.text);
    if (text.empty()) {
        errors.push_back({field.key, std::string(field.label) + " is missing"});
        return;
    }
    const std::optional<int64_t> value = parseDecimalInteger(text);
    if (!value) {
        errors.push_back({field.key, std::string(field.label) + ": '" + text +
                                         "' is not a whole decimal number"});
    } else if (*value < kInt32Min || *value > kInt32Max) {
        errors.push_back({field.key, std::string(field.label) + ": " + text +
                                         " is outside the accepted range -2147483648..2147483647"});
    } else {
        *field.target = static_cast<int32_t>(*value);
    }
}

tool::Settings toolSettings(const ParsedSettings &s, std::size_t channel) {
    tool::Settings t;
    t.gclk = s.gclk;
    t.doubleFre = s.doubleFre;
    t.frameFre = s.frameFre;
    t.refreshFre = s.refreshFre;
    t.gamma = s.gammas[channel];
    t.gammaText = s.gammaTexts[channel];
    t.mergeBit = s.mergeBit;
    t.delta = s.delta;
    return t;
}

// A context holding a channel's run, as the tool's formatters read it.
GammaCorrection contextOf(const ParsedSettings &s, const ChannelResult &c) {
    GammaCorrection context;
    context.m_GCLK = c.gclk;
    context.m_FrameFre = s.frameFre;
    context.m_RefreshFre = s.refreshFre;
    context.m_GammaValue = c.gamma;
    context.m_MergeBit = s.mergeBit;
    context.m_GammaDelta = s.delta;
    context.m_RealGrayLevel = c.realGrayLevel;
    context.m_GrayLevelBit = c.grayLevelBit;
    context.m_gamma_Standard = c.standard;
    context.m_gamma_Optimize = c.optimized;
    context.m_gamma_Cutoff = c.cutoff;
    context.m_gamma_Result = c.result;
    return context;
}

// One channel through the core's pure computation: the tables whatever the
// code, as gclkgamma --force computes them.
ChannelResult runChannel(const ParsedSettings &s, std::size_t channel) {
    ChannelResult out;
    out.gamma = s.gammas[channel];
    out.gclk = s.doubleFre ? gclkFromDoubleFre(*s.doubleFre, 0) : s.gclk.value_or(0);
    const Settings settings{out.gclk, s.frameFre, s.refreshFre, out.gamma, s.mergeBit, s.delta};
    Tables tables;
    out.code = computeTables(settings, tables);
    out.realGrayLevel = tables.realGrayLevel;
    out.grayLevelBit = tables.grayLevelBit;
    out.standard = std::move(tables.standard);
    out.optimized = std::move(tables.optimized);
    out.cutoff = std::move(tables.cutoff);
    out.result = std::move(tables.result);
    if (out.code != kOk) {
        out.rejection =
            tool::describeRejection(toolSettings(s, channel), contextOf(s, out), out.code);
    }
    return out;
}

}  // namespace

ParseResult parseInput(const PageInput &input) {
    ParseResult out;
    ParsedSettings s;
    std::vector<FieldError> &errors = out.errors;

    const std::string doubleFreText = trimmed(input.doubleFre);
    if (!doubleFreText.empty()) {
        const std::optional<int64_t> value = parseDecimalInteger(doubleFreText);
        if (!value || (*value != 1 && *value != 2 && *value != 4 && *value != 8)) {
            errors.push_back(
                {"doubleFre", "Double frequency: '" + doubleFreText + "' is not one of 1, 2, 4, 8"});
        } else {
            s.doubleFre = static_cast<int32_t>(*value);
        }
    } else {
        int32_t gclk = 0;
        const std::size_t before = errors.size();
        readInt32({"gclk", "GCLK", input.gclk, &gclk}, errors);
        if (errors.size() == before) {
            s.gclk = gclk;
        }
    }
    readInt32({"frameFre", "Frame frequency", input.frameFre, &s.frameFre}, errors);
    readInt32({"refreshFre", "Refresh frequency", input.refreshFre, &s.refreshFre}, errors);
    readInt32({"mergeBit", "Merge bit", input.mergeBit, &s.mergeBit}, errors);
    readInt32({"delta", "Delta", input.delta, &s.delta}, errors);

    std::vector<std::string> parts;
    std::string_view rest(input.gamma);
    for (;;) {
        const std::size_t comma = rest.find(',');
        parts.push_back(trimmed(rest.substr(0, comma)));
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    if (parts.size() != 1 && parts.size() != 3) {
        errors.push_back({"gamma", "Gamma: '" + trimmed(input.gamma) +
                                       "' is neither one value nor three separated by commas "
                                       "(red, green, blue)"});
    } else {
        for (const std::string &part : parts) {
            const std::optional<float> value = parseSingle(part);
            if (!value) {
                errors.push_back({"gamma", "Gamma: '" + part + "' is not a number"});
                break;
            }
            s.gammas.push_back(*value);
            s.gammaTexts.push_back(part);
        }
    }
    if (errors.empty()) {
        out.settings = std::move(s);
    }
    return out;
}

ChannelResult computeChannel(int32_t gclk, int32_t frameFre, int32_t refreshFre, float gamma,
                             int32_t mergeBit, int32_t delta) {
    ParsedSettings s;
    s.gclk = gclk;
    s.frameFre = frameFre;
    s.refreshFre = refreshFre;
    s.gammas = {gamma};
    s.gammaTexts = {tool::formatSingle(gamma)};
    s.mergeBit = mergeBit;
    s.delta = delta;
    return runChannel(s, 0);
}

PageResult computePage(const ParsedSettings &settings) {
    PageResult page;
    for (std::size_t k = 0; k < settings.gammas.size(); ++k) {
        page.channels.push_back(runChannel(settings, k));
        if (page.code == kOk) {
            page.code = page.channels.back().code;
        }
    }
    page.errorText = errorText(page.code);
    const ChannelResult &first = page.channels.front();
    page.summary = tool::summarize(first.result);
    std::string_view lines(page.summary);
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        const std::string_view line = lines.substr(0, end);
        if (line.starts_with("warning: ") || line.starts_with("falls ")) {
            page.warnings.emplace_back(line);
        }
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
    return page;
}

Download formatDownload(const ParsedSettings &settings, const PageResult &page,
                        DownloadKind kind) {
    const ChannelResult &first = page.channels.front();
    const GammaCorrection context = contextOf(settings, first);
    switch (kind) {
    case DownloadKind::Csv: return {tool::formatCsv(context), {}};
    case DownloadKind::Json: return {tool::formatJson(context, first.code), {}};
    case DownloadKind::CHeader:
        if (first.result.empty()) {
            return {{}, "no C header: the result table is empty (the cutoff stage refused these "
                        "settings)"};
        }
        return {tool::formatCHeader(context, first.code, "gclkgamma_table"), {}};
    }
    return {};
}

}  // namespace gclkgamma::web
