// The report's formats as a tiny program, for comparing a WebAssembly build
// of the report with the native tool byte for byte:
//   report_main OUT GCLK FRAME REFRESH FORMATS GAMMA [GAMMA GAMMA]
// FORMATS is a comma-separated list of FORMAT[:WORDBITS[:ENDIAN]] ("csv",
// "mem:32", "bin:16:big").  For each it prints what "gclkgamma ... --force
// --format FORMAT [--word-bits WORDBITS] [--endian ENDIAN]" prints on stdout
// (or its refusal, without the "gclkgamma: " prefix and newline), then the
// line "--- end of FORMAT"; last what "--summary --force" prints.  All of it
// goes to the file OUT, unchanged: --format bin is binary, which emscripten's
// stdout (decoded as UTF-8 into lines) would not pass through.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "shell/report.h"

namespace {

std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? end : end - begin));
        if (end == std::string::npos) {
            return parts;
        }
        begin = end + 1;
    }
}

std::FILE *out = nullptr;

void put(const std::string &bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); }

}  // namespace

int main(int argc, char **argv) {
    using namespace gclkgamma::shell;
    if (argc != 7 && argc != 9) {
        std::fputs("usage: report_main OUT GCLK FRAME REFRESH FORMATS GAMMA [GAMMA GAMMA]\n",
                   stderr);
        return 2;
    }
    out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    ++argv;
    Run run;
    run.gclk = std::atoi(argv[1]);
    run.frameFre = std::atoi(argv[2]);
    run.refreshFre = std::atoi(argv[3]);
    for (int i = 5; i < argc - 1; ++i) {
        Channel channel;
        channel.gamma = std::strtof(argv[i], nullptr);
        channel.gammaText = argv[i];
        run.channels.push_back(channel);
    }
    computeRun(run);
    static const std::map<std::string, Format> kFormats{
        {"table", Format::kTable}, {"csv", Format::kCsv}, {"json", Format::kJson},
        {"c", Format::kC},         {"values", Format::kValues}, {"mem", Format::kMem},
        {"coe", Format::kCoe},     {"mif", Format::kMif}, {"ihex", Format::kIhex},
        {"bin", Format::kBin},     {"vhdl", Format::kVhdl}};
    for (const std::string &spec : split(argv[4], ',')) {
        const std::vector<std::string> parts = split(spec, ':');
        FormatOptions options;
        options.format = kFormats.at(parts[0]);
        if (parts.size() > 1) {
            options.wordBits = std::atoi(parts[1].c_str());
        }
        if (parts.size() > 2) {
            options.endian = parts[2] == "big" ? Endian::kBig : Endian::kLittle;
        }
        const Rendered rendered = render(run, options);
        put(rendered.ok ? rendered.text : rendered.error);
        put("--- end of " + spec + "\n");
    }
    put(formatSummary(run));
    return std::fclose(out) == 0 ? 0 : 1;
}
