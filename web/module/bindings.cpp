// The WebAssembly module's JavaScript interface, through embind:
//
//   compute(input)          input: {gclk | doubleFre, frameFre, refreshFre, gamma,
//                           mergeBit, delta} as strings, the page's fields.
//                           Returns {errors: [{field, message}]} when a field cannot
//                           be read, else {code, errorText, warnings, summary,
//                           channels: [{gamma, code, gclk, realGrayLevel, grayLevelBit,
//                           rejection, standard, optimized, cutoff, result}]}, the
//                           tables as Int32Array, the warnings as the tool prints
//                           them ("warning: ..."), and `settings`, the settings in
//                           words as the tool's table header names them.
//   download(input, kind[, options])
//                           kind "csv" | "json" | "c" | "values" | "mem" | "coe" |
//                           "mif" | "ihex" | "bin" | "vhdl" (a --format name);
//                           options {cName, cType, hex} for "c" (the tool's --c-name,
//                           --c-type, --hex), {wordBits: 16 | 32, endian: "little" |
//                           "big"} for the memory files (--word-bits, --endian;
//                           default 16, little); each may be left out.  {text} with
//                           the bytes gclkgamma writes for the same settings with
//                           --force, {bytes} as a Uint8Array for "bin", each with
//                           {extension}, the file name's extension without its dot
//                           ("csv", "h", "hex", "vhd"); or {error} with the tool's
//                           reason when it writes none (an empty result table, a
//                           name it refuses, a type or a word that cannot hold an
//                           entry).
//   advise(limits)          limits: {frameFre, scanLines, maxGclkMhz, minRefresh,
//                           maxRefresh, refreshStep, gclk, mergeBit, delta, gamma,
//                           darkCodes, top, lineOverhead} as strings, the tool's advise
//                           options (a missing one takes the tool's default).  {error}
//                           with the tool's message, or {rows: [{rank, gclk, frameFre,
//                           refreshFre, mergeBit, delta, darkLevels, faintest,
//                           largestStep, realGrayLevel, clockMhz, options}], csv, json,
//                           table}, the texts as `gclkgamma advise --format ...` writes.
//   nearest(gclk, frameFre, refreshFre)
//                           for a refused real gray level: [{parameter ("gclk" |
//                           "refresh_fre" | "frame_fre"), atMost, value}], the nearest
//                           accepted value of each with the others unchanged.
//   computeNumbers(gclk, frameFre, refreshFre, gamma, mergeBit, delta)
//                           one channel from numbers, for tests/tables.mjs.
//
// Everything is copied into JavaScript values; nothing refers to the module's
// memory after a call returns.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <optional>
#include <string>

#include "page_session.h"
#include "shell/advice.h"

namespace gclkgamma::web {
namespace {

using emscripten::val;

std::string field(const val &input, const char *key) {
    const val value = input[key];
    if (value.isUndefined() || value.isNull()) {
        return {};
    }
    return value.isString() ? value.as<std::string>() : value.call<std::string>("toString");
}

PageInput readInput(const val &input) {
    PageInput in;
    in.gclk = field(input, "gclk");
    in.doubleFre = field(input, "doubleFre");
    in.frameFre = field(input, "frameFre");
    in.refreshFre = field(input, "refreshFre");
    in.gamma = field(input, "gamma");
    in.mergeBit = field(input, "mergeBit");
    in.delta = field(input, "delta");
    return in;
}

val int32Array(const Table &table) {
    // A copy: the view into the module's memory is only valid until the next
    // allocation.
    return val::global("Int32Array")
        .new_(emscripten::typed_memory_view(table.size(), table.data()));
}

val channelValue(const shell::Run &run, std::size_t index, const std::string &rejection) {
    const shell::Channel &c = run.channels[index];
    val out = val::object();
    out.set("gamma", c.gamma);
    out.set("code", c.code);
    out.set("gclk", run.gclk);
    out.set("realGrayLevel", c.tables.realGrayLevel);
    out.set("grayLevelBit", c.tables.grayLevelBit);
    out.set("rejection", rejection);
    out.set("standard", int32Array(c.tables.standard));
    out.set("optimized", int32Array(c.tables.optimized));
    out.set("cutoff", int32Array(c.tables.cutoff));
    out.set("result", int32Array(c.tables.result));
    return out;
}

val stringArray(const std::vector<std::string> &items) {
    val list = val::array();
    for (const std::string &item : items) {
        list.call<void>("push", item);
    }
    return list;
}

val errorsValue(const std::vector<FieldError> &errors) {
    val out = val::object();
    val list = val::array();
    for (const FieldError &e : errors) {
        val item = val::object();
        item.set("field", e.field);
        item.set("message", e.message);
        list.call<void>("push", item);
    }
    out.set("errors", list);
    return out;
}

val compute(val input) {
    ParseResult parsed = parseInput(readInput(input));
    if (!parsed.run) {
        return errorsValue(parsed.errors);
    }
    const PageResult page = computePage(std::move(*parsed.run));
    val out = val::object();
    out.set("errors", val::array());
    out.set("code", page.code);
    out.set("errorText", page.errorText);
    out.set("summary", page.summary);
    out.set("settings", shell::settingsLine(page.run));
    out.set("warnings", stringArray(page.warnings));
    val channels = val::array();
    for (std::size_t i = 0; i < page.run.channels.size(); ++i) {
        channels.call<void>("push", channelValue(page.run, i, page.rejections[i]));
    }
    out.set("channels", channels);
    return out;
}

val errorValue(const std::string &message) {
    val out = val::object();
    out.set("error", message);
    return out;
}

val download(val input, std::string kind, val options) {
    ParseResult parsed = parseInput(readInput(input));
    if (!parsed.run) {
        return errorsValue(parsed.errors);
    }
    shell::FormatOptions format;
    if (const std::optional<shell::Format> chosen = downloadFormat(kind)) {
        format.format = *chosen;
    } else {
        return errorValue("unknown download kind '" + kind + "'");
    }
    if (!options.isUndefined() && !options.isNull()) {
        if (const std::string name = field(options, "cName"); !name.empty()) {
            format.cName = name;
        }
        if (const std::string type = field(options, "cType"); !type.empty()) {
            const std::optional<shell::CType> chosen = shell::cTypeNamed(type);
            if (!chosen) {
                return errorValue("--c-type: '" + type + "' is not one of int32_t, uint16_t, uint32_t");
            }
            format.cType = *chosen;
        }
        const val hex = options["hex"];
        format.hex = !hex.isUndefined() && hex.as<bool>();
        // render() refuses a word width other than 16 and 32.
        const val bits = options["wordBits"];
        if (!bits.isUndefined() && !bits.isNull()) {
            format.wordBits = bits.as<int>();
        }
        if (const std::string order = field(options, "endian"); !order.empty()) {
            const std::optional<shell::Endian> chosen = shell::endianNamed(order);
            if (!chosen) {
                return errorValue("--endian: '" + order + "' is not one of little, big");
            }
            format.endian = *chosen;
        }
    }
    // The tool refuses a bad name as it reads its options, before computing.
    if (format.format == shell::Format::kC) {
        if (const std::string problem = shell::cNameProblem(format.cName); !problem.empty()) {
            return errorValue("--c-name: " + problem);
        }
    }
    const PageResult page = computePage(std::move(*parsed.run));
    const shell::Rendered rendered = formatDownload(page.run, format);
    if (!rendered.ok) {
        return errorValue(rendered.error);
    }
    val out = val::object();
    // The file's extension without its dot, as the tool's -o chooses the format by it.
    out.set("extension", std::string(shell::formatExtension(format.format).substr(1)));
    if (format.format == shell::Format::kBin) {
        // A copy of the raw bytes: a JavaScript string would be decoded as UTF-8.
        out.set("bytes", val::global("Uint8Array").new_(emscripten::typed_memory_view(
                             rendered.text.size(),
                             reinterpret_cast<const unsigned char *>(rendered.text.data()))));
    } else {
        out.set("text", rendered.text);
    }
    return out;
}

// download(input, kind) with the tool's default options.
val downloadDefault(val input, std::string kind) {
    return download(std::move(input), std::move(kind), val::undefined());
}

val computeNumbers(int32_t gclk, int32_t frameFre, int32_t refreshFre, float gamma,
                   int32_t mergeBit, int32_t delta) {
    shell::Run run;
    run.gclk = gclk;
    run.channels.push_back(computeChannel({gclk, frameFre, refreshFre, gamma, mergeBit, delta}));
    return channelValue(run, 0, {});
}

val advise(val input) {
    shell::AdviceTexts texts;
    const auto take = [&input](const char *key, std::string &target) {
        const val value = input[key];
        if (!value.isUndefined() && !value.isNull()) {
            target = field(input, key);
        }
    };
    take("frameFre", texts.frameFre);
    take("scanLines", texts.scanLines);
    take("maxGclkMhz", texts.maxGclkMhz);
    take("minRefresh", texts.minRefresh);
    take("maxRefresh", texts.maxRefresh);
    take("refreshStep", texts.refreshStep);
    take("gclk", texts.gclk);
    take("mergeBit", texts.mergeBit);
    take("delta", texts.delta);
    take("gamma", texts.gamma);
    take("darkCodes", texts.darkCodes);
    take("top", texts.top);
    take("lineOverhead", texts.lineOverhead);
    shell::AdviceLimits limits;
    if (const std::string problem = shell::readAdviceTexts(texts, limits); !problem.empty()) {
        return errorValue(problem);
    }
    // The page has one thread.
    const shell::Advice advice = shell::advise(limits, 1);
    if (!advice.error.empty()) {
        return errorValue(advice.error);
    }
    val rows = val::array();
    int rank = 0;
    for (const shell::AdviceRow &r : advice.rows) {
        val row = val::object();
        row.set("rank", ++rank);
        row.set("gclk", r.candidate.gclk);
        row.set("frameFre", r.candidate.frameFre);
        row.set("refreshFre", r.candidate.refreshFre);
        row.set("mergeBit", r.candidate.mergeBit);
        row.set("delta", limits.delta);
        row.set("darkLevels", r.darkLevels);
        row.set("faintest", static_cast<double>(r.faintest));
        row.set("largestStep", static_cast<double>(r.largestStep));
        row.set("realGrayLevel", r.realGrayLevel);
        row.set("clockMhz", shell::megahertzText(r.candidate.clockHz));
        row.set("options", shell::adviceOptions(limits, r));
        rows.call<void>("push", row);
    }
    val out = val::object();
    out.set("rows", rows);
    for (const char *format : {"table", "csv", "json"}) {
        out.set(format, shell::formatAdvice(limits, advice, format));
    }
    return out;
}

val nearest(int32_t gclk, int32_t frameFre, int32_t refreshFre) {
    val list = val::array();
    for (const shell::NearestValue &n : shell::nearestAccepted(gclk, frameFre, refreshFre)) {
        val item = val::object();
        item.set("parameter", std::string(n.parameter));
        item.set("atMost", n.atMost);
        item.set("value", n.value);
        list.call<void>("push", item);
    }
    return list;
}

}  // namespace
}  // namespace gclkgamma::web

EMSCRIPTEN_BINDINGS(gclkgamma_web) {
    emscripten::function("compute", &gclkgamma::web::compute);
    emscripten::function("download", &gclkgamma::web::download);
    emscripten::function("download", &gclkgamma::web::downloadDefault);
    emscripten::function("advise", &gclkgamma::web::advise);
    emscripten::function("nearest", &gclkgamma::web::nearest);
    emscripten::function("computeNumbers", &gclkgamma::web::computeNumbers);
}
