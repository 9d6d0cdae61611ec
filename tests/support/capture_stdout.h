// process() through the C interface, with what it prints to standard output
// captured (GoogleTest's capture, so only for GoogleTest programs).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gclkgamma.h"

namespace gclkgamma::testing {

inline std::string processCapturingStdout() {
    ::testing::internal::CaptureStdout();
    process();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace gclkgamma::testing
