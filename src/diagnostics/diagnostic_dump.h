// The diagnostic snapshot "test.gamma": the context's parameters and derived
// values, then its four tables, as plain ASCII lines ending in CR LF.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>

namespace gclkgamma {

// Name of the snapshot file process() writes into the working directory.
inline constexpr const char *kDiagnosticDumpFileName = "test.gamma";

// Line printed to the console when the snapshot file cannot be written.
inline constexpr const char *kDumpOpenFailedLine = "it failed to open file\r\n";

// The nine fields of the snapshot, in the order the file lists them.
struct DumpFields {
    int32_t grayLevelBit = 0;
    int32_t realGrayLevel = 0;
    int32_t gclk = 0;
    int32_t frameFre = 0;
    int32_t refreshFre = 0;
    float gammaValue = 0.0f;
    int32_t gammaModel = 0;
    int32_t mergeBit = 0;
    int32_t gammaDelta = 0;
};

// The four tables of the snapshot, as they stand.
struct DumpTables {
    std::span<const int32_t> standard;
    std::span<const int32_t> optimize;
    std::span<const int32_t> cutoff;
    std::span<const int32_t> result;
};

// The snapshot as the bytes of a "test.gamma" file.
std::string formatDiagnosticDump(const DumpFields &fields, const DumpTables &tables);

// Makes `file` hold the snapshot, through replaceFileCarefully(): a link, a
// FIFO or anything else that is not a regular file at that name is refused,
// and a failure part-way leaves the old file.  On refusal or failure prints
// kDumpOpenFailedLine to `console` and returns false.
bool writeDiagnosticDump(const DumpFields &fields, const DumpTables &tables,
                         const std::filesystem::path &file, std::ostream &console);

}  // namespace gclkgamma
