// The settings as a user gives them to any shell (the tool's options and its
// settings files, the page's fields, the module's arguments), before the
// library judges them.  Every shell reads its text into these and hands them
// to the same code for computing, judging and writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/compute.h"
#include "pipeline/validation.h"

namespace gclkgamma::shell {

// What the channels of one run share: the core's settings but the gamma, and
// the double-frequency multiple when GCLK was given that way.
struct SharedSettings {
    int32_t gclk = 0;                  // as given, or the GCLK that doubleFre gives
    std::optional<int32_t> doubleFre;  // the multiple, when it was given instead of gclk
    int32_t frameFre = 0;
    int32_t refreshFre = 0;
    int32_t mergeBit = 0;
    int32_t delta = 0;

    // GCLK given as a double-frequency multiple (1, 2, 4 or 8; see
    // double_fre.h): keeps the multiple and the GCLK it stands for.
    void setDoubleFre(int32_t multiple) {
        doubleFre = multiple;
        gclk = gclkFromDoubleFre(multiple, 0);
    }

    // The core's settings with `gamma`.
    Settings withGamma(float gamma) const {
        return Settings{gclk, frameFre, refreshFre, gamma, mergeBit, delta};
    }
};

// One setting of a sweep: a grid point or a settings file's row, with that
// file's label columns in its order (none for a grid).
struct SweepSetting : SharedSettings {
    float gamma = 3.0f;
    std::vector<std::string> labels = {};

    Settings core() const { return withGamma(gamma); }
};

}  // namespace gclkgamma::shell
