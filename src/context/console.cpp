// On POSIX a write to a pipe without a reader raises SIGPIPE, whose default
// action ends the process.  A library cannot change the host's disposition,
// so it does what libraries that write to sockets do: it blocks SIGPIPE in
// the calling thread for the write, takes back a SIGPIPE that the write
// made pending, and restores the thread's mask.  The signal a failed write
// raises is directed at the writing thread, so it is the one taken back; a
// SIGPIPE that was already pending before (the host's own) is left alone.
// With a working stdout the only cost is three system calls per write.
#include "context/console.h"

#include <cstdio>

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#endif

namespace gclkgamma {
namespace {

#if defined(_WIN32)

template <typename F>
auto withoutSigpipe(F &&write) noexcept {
    return write();
}

#else

template <typename F>
auto withoutSigpipe(F &&write) noexcept {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t previousMask;
    if (pthread_sigmask(SIG_BLOCK, &pipeOnly, &previousMask) != 0) {
        return write();
    }
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;

    const auto result = write();
    const int writeErrno = errno;

    if (!pendingBefore) {
        sigemptyset(&pending);
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec noWait{0, 0};
            while (sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    // The caller sees the write's own errno (EPIPE), not sigtimedwait's.
    errno = writeErrno;
    return result;
}

#endif

}  // namespace

std::size_t writeStdout(const char *text, std::size_t size) noexcept {
    if (size == 0) return 0;
    return withoutSigpipe([&] { return std::fwrite(text, 1, size, stdout); });
}

int flushStdout() noexcept {
    return withoutSigpipe([] { return std::fflush(stdout); });
}

}  // namespace gclkgamma
