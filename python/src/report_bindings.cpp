// gclkgamma._gclkgamma.render_format: a result object's file in one of the
// report library's formats, the same bytes the command-line tool and the web
// page write for the same settings (with --force where the library rejects
// them).  The tables are computed again here, from the settings, with the GIL
// released; a refusal (a word that cannot hold an entry, an empty result
// table) raises ValueError with the report's message.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "float_env/float_env_guard.h"
#include "pipeline/validation.h"
#include "report/report.h"

namespace py = pybind11;

namespace gclkgamma::python {
namespace {

report::Format formatNamed(const std::string &name) {
    static const std::map<std::string, report::Format> kFormats{
        {"table", report::Format::Table}, {"csv", report::Format::Csv},
        {"json", report::Format::Json},   {"c", report::Format::C},
        {"values", report::Format::Values}, {"mem", report::Format::Mem},
        {"coe", report::Format::Coe},     {"mif", report::Format::Mif},
        {"ihex", report::Format::Ihex},   {"bin", report::Format::Bin},
        {"vhdl", report::Format::Vhdl}};
    const auto found = kFormats.find(name);
    if (found == kFormats.end()) {
        throw std::invalid_argument("unknown format '" + name + "'");
    }
    return found->second;
}

// doubleFre 0: `gclk` is the GCLK count given; otherwise the multiple given
// instead, which sets the GCLK count as the tool's --double-fre does.
py::bytes renderFormat(const std::string &format, int32_t gclk, int32_t doubleFre,
                       int32_t frameFre, int32_t refreshFre, const std::vector<float> &gammas,
                       int32_t mergeBit, int32_t delta, int wordBits, const std::string &endian) {
    if (gammas.size() != 1 && gammas.size() != 3) {
        throw std::invalid_argument("gammas must hold one exponent or three");
    }
    if (endian != "little" && endian != "big") {
        throw std::invalid_argument("endian must be 'little' or 'big'");
    }
    report::Run run;
    run.gclk = doubleFre != 0 ? gclkFromDoubleFre(doubleFre, 0) : gclk;
    if (doubleFre != 0) {
        run.doubleFre = doubleFre;
    }
    run.frameFre = frameFre;
    run.refreshFre = refreshFre;
    run.mergeBit = mergeBit;
    run.delta = delta;
    for (const float gamma : gammas) {
        report::Channel channel;
        channel.gamma = gamma;
        run.channels.push_back(channel);
    }
    report::FormatOptions options;
    options.format = formatNamed(format);
    options.wordBits = wordBits;
    options.endian = endian == "big" ? report::Endian::Big : report::Endian::Little;
    report::Rendered rendered;
    {
        const py::gil_scoped_release release;
        // The library's floating-point environment, as for every native call.
        const FloatEnvGuard floatEnv;
        report::computeRun(run);
        rendered = report::render(run, options);
    }
    if (!rendered.ok) {
        throw py::value_error(rendered.error);
    }
    return py::bytes(rendered.text);
}

}  // namespace

void addReportBindings(py::module_ &m) {
    m.def("render_format", &renderFormat, py::arg("format"), py::arg("gclk"), py::arg("double_fre"),
          py::arg("frame_fre"), py::arg("refresh_fre"), py::arg("gammas"), py::arg("merge_bit"),
          py::arg("delta"), py::arg("word_bits"), py::arg("endian"),
          "The file of one set of settings in a format of the tool ('mem', 'coe', 'mif',\n"
          "'ihex', 'bin', 'vhdl', and 'table', 'csv', 'json', 'c', 'values'), as bytes:\n"
          "what 'gclkgamma ... --force --format FORMAT --word-bits WORD_BITS --endian\n"
          "ENDIAN' writes.  double_fre 0 means gclk is given; gammas holds one float32\n"
          "exponent or three (red, green, blue).  ValueError with the tool's message when\n"
          "it writes nothing.");
}

}  // namespace gclkgamma::python
