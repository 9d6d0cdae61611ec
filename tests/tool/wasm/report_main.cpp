// The report's formats as a tiny program, for comparing a WebAssembly build
// of the report with the native tool byte for byte:
//   report_main GCLK FRAME REFRESH FORMAT GAMMA [GAMMA GAMMA]
// prints what "gclkgamma ... --force --format FORMAT" prints on stdout (or
// its refusal, without the "gclkgamma: " prefix and newline), then what
// "--summary --force" prints.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "report/report.h"

int main(int argc, char **argv) {
    using namespace gclkgamma::report;
    if (argc != 6 && argc != 8) {
        std::fputs("usage: report_main GCLK FRAME REFRESH FORMAT GAMMA [GAMMA GAMMA]\n", stderr);
        return 2;
    }
    Run run;
    run.gclk = std::atoi(argv[1]);
    run.frameFre = std::atoi(argv[2]);
    run.refreshFre = std::atoi(argv[3]);
    for (int i = 5; i < argc; ++i) {
        Channel channel;
        channel.gamma = std::strtof(argv[i], nullptr);
        channel.gammaText = argv[i];
        run.channels.push_back(channel);
    }
    computeRun(run);
    static const std::map<std::string, Format> kFormats{{"table", Format::Table},
                                                        {"csv", Format::Csv},
                                                        {"json", Format::Json},
                                                        {"c", Format::C},
                                                        {"values", Format::Values}};
    FormatOptions options;
    options.format = kFormats.at(argv[4]);
    const Rendered rendered = render(run, options);
    std::fputs(rendered.ok ? rendered.text.c_str() : rendered.error.c_str(), stdout);
    std::fputs(formatSummary(run).c_str(), stdout);
    return 0;
}
