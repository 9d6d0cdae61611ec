// The library's writes to the C runtime's standard output (the trace and the
// dump's failure line), made so that a host whose standard output is a pipe
// nobody reads any more sees a failed write, never a SIGPIPE that ends it.
#pragma once

#include <cstddef>

namespace gclkgamma {

// fwrite() of `size` bytes to stdout.  Returns the count written, as
// fwrite() does; a broken pipe is a short count and stdout's error flag.
std::size_t writeStdout(const char *text, std::size_t size) noexcept;

// fflush(stdout).  Returns 0 or EOF, as fflush() does.
int flushStdout() noexcept;

}  // namespace gclkgamma
