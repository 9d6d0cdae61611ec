# Build flags every target of the project gets through gclkgamma_options.
#
# The tables are defined by single- and double-precision steps, so nothing
# may change the precision or fuse operations: no -ffast-math, no FMA
# contraction, and SSE2 instead of x87 extended precision on 32-bit x86.
add_library(gclkgamma_options INTERFACE)
add_library(gclkgamma::options ALIAS gclkgamma_options)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(gclkgamma_options INTERFACE
    -Wall -Wextra -Wpedantic -ffp-contract=off -fno-fast-math)
  if(GCLKGAMMA_WERROR)
    target_compile_options(gclkgamma_options INTERFACE -Werror)
  endif()
  # Emscripten's toolchain calls WebAssembly "x86"; it has no x87 to avoid.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$" AND NOT EMSCRIPTEN)
    target_compile_options(gclkgamma_options INTERFACE -msse2 -mfpmath=sse)
  endif()
elseif(MSVC)
  target_compile_options(gclkgamma_options INTERFACE /W4 /fp:precise /fp:contract-)
  if(GCLKGAMMA_WERROR)
    target_compile_options(gclkgamma_options INTERFACE /WX)
  endif()
endif()
