# The report's texts (report.h): the formats of the tool, which the web page
# compiles too so that its downloads are byte for byte the tool's.  They need
# fmt and nlohmann-json (headers only for the latter).
#
# GCLKGAMMA_REPORT_FMT_HEADER_ONLY compiles fmt header-only (FMT_HEADER_ONLY),
# as a WebAssembly build wants.  GCLKGAMMA_REPORT_INCLUDE_DIRS names
# directories holding fmt/ and nlohmann/ when no CMake package of them can be
# found for the target (fmt is then header-only too).  A cross build with
# neither (the Windows DLL) leaves the report at its table figures.
option(GCLKGAMMA_REPORT_FMT_HEADER_ONLY "Compile the report's use of fmt header-only" OFF)
set(GCLKGAMMA_REPORT_INCLUDE_DIRS "" CACHE STRING
    "Directories with the fmt/ and nlohmann/ headers, when their CMake packages are not found")

set(_report_sources shell/advice.cpp shell/format_names.cpp shell/formats.cpp shell/memory_formats.cpp
                    shell/plot_svg.cpp shell/run.cpp shell/summary.cpp shell/sweep_rows.cpp)
if(GCLKGAMMA_REPORT_INCLUDE_DIRS)
  target_sources(gclkgamma_shell PRIVATE ${_report_sources})
  target_include_directories(gclkgamma_shell SYSTEM PUBLIC ${GCLKGAMMA_REPORT_INCLUDE_DIRS})
  target_compile_definitions(gclkgamma_shell PUBLIC FMT_HEADER_ONLY)
  set(GCLKGAMMA_REPORT_FORMATS ON CACHE INTERNAL "The report formats are built")
else()
  find_package(fmt QUIET)
  find_package(nlohmann_json QUIET)
  if(fmt_FOUND AND nlohmann_json_FOUND)
    target_sources(gclkgamma_shell PRIVATE ${_report_sources})
    if(GCLKGAMMA_REPORT_FMT_HEADER_ONLY)
      target_link_libraries(gclkgamma_shell PUBLIC fmt::fmt-header-only)
    else()
      target_link_libraries(gclkgamma_shell PUBLIC fmt::fmt)
    endif()
    target_link_libraries(gclkgamma_shell PUBLIC nlohmann_json::nlohmann_json)
    set(GCLKGAMMA_REPORT_FORMATS ON CACHE INTERNAL "The report formats are built")
  else()
    set(GCLKGAMMA_REPORT_FORMATS OFF CACHE INTERNAL "The report formats are built")
    message(STATUS "gclkgamma_shell: the formats are not built (fmt or nlohmann_json not found)")
  endif()
endif()
# Only the version macros of the C header are used.
target_compile_definitions(gclkgamma_shell PRIVATE GCLKGAMMA_STATIC)
