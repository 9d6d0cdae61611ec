// Small helpers shared by the tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>

#include "context/gamma_correction.h"
#include "gclkgamma.h"
#include "pipeline/compute.h"

namespace gclkgamma::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir() {
        std::random_device seed;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("gclkgamma-test-" + std::to_string(seed()));
            if (std::filesystem::create_directory(path_)) {
                break;
            }
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const char *name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path &file, const std::string &bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A console that drops what it is given, as a host that ignores the trace.
class DiscardBuffer final : public std::streambuf {
protected:
    std::streamsize xsputn(const char *, std::streamsize count) override { return count; }
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
};

// An ostream over a DiscardBuffer.
class DiscardStream : public std::ostream {
public:
    DiscardStream() : std::ostream(&buffer_) {}

private:
    DiscardBuffer buffer_;
};

// A context given `settings` through its members, as the setters would, and
// validated: ready for process().
inline GammaCorrection validatedContext(const Settings &settings) {
    GammaCorrection g;
    g.m_GCLK = settings.gclk;
    g.m_FrameFre = settings.frameFre;
    g.m_RefreshFre = settings.refreshFre;
    g.m_GammaValue = settings.gamma;
    g.m_MergeBit = settings.mergeBit;
    g.m_GammaDelta = settings.delta;
    g.get_ErrorInfo();
    return g;
}

// `settings` as the thread-safe C call takes them.
inline gclkgamma_settings toCSettings(const Settings &settings) {
    gclkgamma_settings c;
    gclkgamma_settings_init(&c);
    c.gclk = settings.gclk;
    c.frame_fre = settings.frameFre;
    c.refresh_fre = settings.refreshFre;
    c.gamma = settings.gamma;
    c.merge_bit = settings.mergeBit;
    c.delta = settings.delta;
    return c;
}

// The six setters of the C interface with `settings`.
inline void setLibraryParameters(const Settings &settings) {
    setGCLK(settings.gclk);
    setFrameFre(settings.frameFre);
    setRefreshFre(settings.refreshFre);
    setGammaValue(settings.gamma);
    set_MergeBit(settings.mergeBit);
    setGammaDelta(settings.delta);
}

// Runs `body` (which gets the local time it started in) until the minute did
// not change around it, at most three times; the diagnostic code changes
// every minute.  Returns false when the local time could not be had or kept
// changing.
template <typename Body>
bool withinOneMinute(Body &&body) {
    const auto sameMinute = [](const LocalTime &a, const LocalTime &b) {
        return a.dayOfMonth == b.dayOfMonth && a.hour == b.hour && a.minute == b.minute;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto before = systemLocalTime();
        if (!before) {
            return false;
        }
        body(*before);
        const auto after = systemLocalTime();
        if (after && sameMinute(*before, *after)) {
            return true;
        }
    }
    return false;
}

}  // namespace gclkgamma::testing
