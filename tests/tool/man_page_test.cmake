# The tool's manual page, doc/gclkgamma.1:
#   MODE=groff    groff formats it without a single warning (-ww: all of them);
#   MODE=options  every option that `gclkgamma --help` and `gclkgamma sweep
#                 --help` list is described in it, so that the manual cannot
#                 fall behind the tool.
if(MODE STREQUAL "groff")
  execute_process(COMMAND "${GROFF}" -ww -z -man "${MAN_PAGE}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "groff -ww -z -man ${MAN_PAGE} (exit ${status}):\n${out}${err}")
  endif()
  return()
endif()

file(READ "${MAN_PAGE}" page)
# The page writes a hyphen of an option as \- ; compare in plain text.
string(REPLACE "\\-" "-" page "${page}")

set(missing "")
foreach(sub "" "sweep" "advise")
  set(cmd ${EMULATOR} "${TOOL}")
  if(sub)
    list(APPEND cmd ${sub})
  endif()
  execute_process(COMMAND ${cmd} --help
    RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gclkgamma ${sub} --help failed (exit ${status}): ${err}")
  endif()
  # The options are the first words of the lines that start with blanks and
  # a dash: "  -o,--output FILE", "  --gclk N Excludes: ...".
  string(REGEX MATCHALL "\n  +-[-a-z0-9,]+" lines "${help}")
  set(options "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n +" "" names "${line}")
    string(REPLACE "," ";" names "${names}")
    list(APPEND options ${names})
  endforeach()
  list(LENGTH options count)
  if(count LESS 5)
    message(FATAL_ERROR "gclkgamma ${sub} --help: found too few options to compare (${options}):\n${help}")
  endif()
  foreach(option IN LISTS options)
    # An option stands in the page as itself, not as the start of a longer
    # one (--plot is not found in --plot-log).
    string(REGEX MATCH "(^|[^-a-z0-9])${option}([^-a-z0-9]|$)" found "${page}")
    if(NOT found)
      list(APPEND missing "gclkgamma ${sub} ${option}")
    endif()
  endforeach()
endforeach()
if(missing)
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "options of --help missing in ${MAN_PAGE}:\n  ${missing}")
endif()
