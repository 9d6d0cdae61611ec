// The names of the formats and their options as every shell reads and writes
// them, and the file name extensions that choose a format.
#include <algorithm>
#include <string>

#include "shell/report.h"

namespace gclkgamma::shell {

namespace {

// The value of `values` whose name is `name`.
template <typename T, std::size_t N, typename NameOf>
std::optional<T> named(const T (&values)[N], std::string_view name, NameOf nameOf) {
    for (const T value : values) {
        if (nameOf(value) == name) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view formatName(Format format) {
    switch (format) {
    case Format::kCsv: return "csv";
    case Format::kJson: return "json";
    case Format::kC: return "c";
    case Format::kValues: return "values";
    case Format::kMem: return "mem";
    case Format::kCoe: return "coe";
    case Format::kMif: return "mif";
    case Format::kIhex: return "ihex";
    case Format::kBin: return "bin";
    case Format::kVhdl: return "vhdl";
    // Leaves the switch for the return below, which also answers for a value outside the
    // enumeration. With no default label, compilers can warn about an enumerator that is not
    // handled.
    case Format::kTable: break;
    }
    return "table";
}

std::string_view cTypeName(CType type) {
    switch (type) {
    case CType::kUint16: return "uint16_t";
    case CType::kUint32: return "uint32_t";
    case CType::kInt32: break;
    }
    return "int32_t";
}

std::string_view endianName(Endian endian) { return endian == Endian::kBig ? "big" : "little"; }

std::optional<Format> formatNamed(std::string_view name) { return named(kFormats, name, formatName); }
std::optional<CType> cTypeNamed(std::string_view name) { return named(kCTypes, name, cTypeName); }
std::optional<Endian> endianNamed(std::string_view name) {
    return named(kEndians, name, endianName);
}

std::optional<Format> formatForExtension(std::string_view extension) {
    std::string lower(extension);
    // Folds ASCII letters only, independent of the locale. Only the argument is folded, so an
    // entry of kFormatExtensions must be in lower case to be found.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    for (const FormatExtension &entry : kFormatExtensions) {
        if (entry.extension == lower) {
            return entry.format;
        }
    }
    return std::nullopt;
}

// The first entry of a format wins, so the order of kFormatExtensions decides which extension is
// returned when a format has several. The result is empty for a format without an entry.
std::string_view formatExtension(Format format) {
    for (const FormatExtension &entry : kFormatExtensions) {
        if (entry.format == format) {
            return entry.extension;
        }
    }
    return {};
}

std::string unknownExtensionText(std::string_view extension, std::string_view formatOption) {
    std::string text = "the extension ";
    text += extension;
    text += " names no format; give ";
    text += formatOption;
    text += " (";
    for (const Format format : kFormats) {
        if (format != kFormats[0]) {
            text += ", ";
        }
        text += formatName(format);
    }
    text += ") or an extension of one (";
    for (const FormatExtension &entry : kFormatExtensions) {
        // Compares addresses to recognise the first entry, which works only because the loop
        // variable is a reference; a copy would have an address of its own and put a blank before
        // the first extension too.
        if (&entry != &kFormatExtensions[0]) {
            text += ' ';
        }
        text += entry.extension;
    }
    return text + ")";
}

}  // namespace gclkgamma::shell
