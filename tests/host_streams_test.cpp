// What a host's process state meets in the library, through the shared
// library, each test in a process of its own: a standard output that is a
// pipe nobody reads, and a first call made by several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

#include "gclkgamma.h"
#include "context/gamma_correction.h"
#include "pipeline/compute.h"

#if !defined(_WIN32)
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif

namespace {

using Table256 = std::array<int, GCLKGAMMA_TABLE_SIZE>;

struct Panel {
    int gclk = 130, frame = 60, refresh = 960;
    float gamma = 2.2f;
    int mergeBit = 1, delta = -3;
};

// The table the library gives for the panel, from the pure computation.
Table256 expectedTable(const Panel &p) {
    gclkgamma::Settings settings;
    settings.gclk = p.gclk;
    settings.frameFre = p.frame;
    settings.refreshFre = p.refresh;
    settings.gamma = p.gamma;
    settings.mergeBit = p.mergeBit;
    settings.delta = p.delta;
    gclkgamma::Tables tables;
    gclkgamma::computeTables(settings, tables);
    Table256 table{};
    std::copy(tables.result.begin(), tables.result.end(), table.begin());
    return table;
}

Table256 fetch() {
    Table256 table{};
    getCorrectedDataSet(table.data());
    return table;
}

// A diagnostic code that matches no minute of any day, so that no dump is
// written: (day + hour + minute) is at most 113, and the multiplier is
// positive.
int32_t codeThatNeverMatches() {
    int32_t code = 1;
    for (int32_t sum = 1; sum <= 31 + 23 + 59; ++sum) {
        if (code == gclkgamma::diagnosticCode({sum, 0, 0})) {
            ++code;
            sum = 0;
        }
    }
    return code;
}

#if !defined(_WIN32)

bool sigpipePending() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipeBlocked() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

// Standard output redirected into a pipe whose read end is closed, for
// the lifetime of the object.
class BrokenPipeStdout {
public:
    BrokenPipeStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int ends[2];
        ok_ = saved_ >= 0 && pipe(ends) == 0;
        if (!ok_) return;
        close(ends[0]);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
    }
    ~BrokenPipeStdout() {
        // What the library could not write must not reach the real stdout.
#if defined(__GLIBC__)
        __fpurge(stdout);
#endif
        std::clearerr(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    bool ok() const { return ok_; }

private:
    int saved_ = -1;
    bool ok_ = false;
};

#endif

// The host's SIGPIPE as it stands before process(): what the library must
// leave as it found it.
struct HostSigpipe {
    const char *name;
    bool blocked;        // the host blocks SIGPIPE in this thread
    bool alreadyPending; // ... and one is pending, raised by the host itself
};

std::ostream &operator<<(std::ostream &out, const HostSigpipe &row) { return out << row.name; }

class StdoutWithoutReader : public ::testing::TestWithParam<HostSigpipe> {};

// process() writes its trace into the broken pipe: it returns, completes,
// and the host's signal state is as before, with no SIGPIPE of the
// library's left pending.
TEST_P(StdoutWithoutReader, ProcessReturnsAndTheHostLives) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows raises no signal for a broken pipe";
#else
    const HostSigpipe &row = GetParam();
    std::signal(SIGPIPE, SIG_DFL);
    if (row.blocked) {
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr), 0);
        if (row.alreadyPending) {
            ASSERT_EQ(pthread_kill(pthread_self(), SIGPIPE), 0);
        }
    }
    const Panel panel;
    setGCLK(panel.gclk);
    setFrameFre(panel.frame);
    setRefreshFre(panel.refresh);
    setGammaValue(panel.gamma);
    set_MergeBit(panel.mergeBit);
    setGammaDelta(panel.delta);
    reserve(codeThatNeverMatches());
    ASSERT_EQ(get_ErrorInfo(), GCLKGAMMA_OK);
    {
        BrokenPipeStdout brokenPipe;
        ASSERT_TRUE(brokenPipe.ok());
        process();
        // A host's own later write fails the same way, quietly here too.
        EXPECT_TRUE(std::ferror(stdout) != 0);
    }
    EXPECT_TRUE(isGammaCorrectionOverFlag());
    EXPECT_EQ(fetch(), expectedTable(panel));
    EXPECT_EQ(sigpipeBlocked(), row.blocked);
    EXPECT_EQ(sigpipePending(), row.alreadyPending);
    if (row.alreadyPending) {
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        const timespec noWait{0, 0};
        EXPECT_EQ(sigtimedwait(&pipeOnly, nullptr, &noWait), SIGPIPE);
    }
#endif
}

const HostSigpipe kHostSigpipes[] = {
    {"DefaultAction", false, false},
    {"BlockedByTheHost", true, false},
    {"BlockedAndPendingAlready", true, true},
};

INSTANTIATE_TEST_SUITE_P(Host, StdoutWithoutReader, ::testing::ValuesIn(kHostSigpipes),
                         [](const auto &info) { return std::string(info.param.name); });

// Eight threads make the process's first calls at the same moment, each a
// different setter: one context is created, and every setter's value is in
// it.  (With a context per racing thread, all but one value would be lost,
// and AddressSanitizer would report the other contexts as leaked.)
TEST(FirstCall, FromEightThreadsAtOnceCreatesOneContext) {
    const Panel panel;
    const int32_t code = codeThatNeverMatches();
    const std::vector<void (*)(const Panel &, int32_t)> firstCalls = {
        [](const Panel &p, int32_t) { setGCLK(p.gclk); },
        [](const Panel &p, int32_t) { setFrameFre(p.frame); },
        [](const Panel &p, int32_t) { setRefreshFre(p.refresh); },
        [](const Panel &p, int32_t) { setGammaValue(p.gamma); },
        [](const Panel &p, int32_t) { set_MergeBit(p.mergeBit); },
        [](const Panel &p, int32_t) { setGammaDelta(p.delta); },
        [](const Panel &, int32_t c) { reserve(c); },
        [](const Panel &, int32_t) { (void)isGammaCorrectionOverFlag(); },
    };
    std::atomic<int> waiting{static_cast<int>(firstCalls.size())};
    std::vector<std::thread> threads;
    for (const auto call : firstCalls) {
        threads.emplace_back([&, call] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            call(panel, code);
        });
    }
    for (std::thread &t : threads) t.join();

    ASSERT_EQ(get_ErrorInfo(), GCLKGAMMA_OK);
    EXPECT_EQ(getRealGrayLevel(), panel.refresh * panel.gclk / panel.frame - 1);
    ::testing::internal::CaptureStdout();
    process();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("it failed"), std::string::npos);
    EXPECT_EQ(fetch(), expectedTable(panel));
}

}  // namespace
