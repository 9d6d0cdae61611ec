# Helpers for the tool's script tests (included with -P scripts that get
# TOOL, EMULATOR and WORK_DIR).

# run_tool(<args>...): runs the tool in WORK_DIR; sets tool_status, tool_out
# and tool_err in the caller.
function(run_tool)
  execute_process(COMMAND ${EMULATOR} "${TOOL}" ${ARGN}
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  set(tool_status "${status}" PARENT_SCOPE)
  set(tool_out "${out}" PARENT_SCOPE)
  set(tool_err "${err}" PARENT_SCOPE)
endfunction()

# expect(<condition>... MESSAGE <text>): fails the test unless the condition
# holds.  Empty arguments are lost on the way into if(): compare with the
# variable `empty` instead of "", and with a variable holding a list rather
# than the list itself.
set(empty "")
function(expect)
  cmake_parse_arguments(PARSE_ARGV 0 _E "" "MESSAGE" "")
  if(NOT (${_E_UNPARSED_ARGUMENTS}))
    message(FATAL_ERROR "${_E_MESSAGE}\nstatus: ${tool_status}\nstdout: ${tool_out}\nstderr: ${tool_err}")
  endif()
endfunction()

# The names in WORK_DIR, sorted.
function(list_work_dir out_var)
  file(GLOB names RELATIVE "${WORK_DIR}" "${WORK_DIR}/*" "${WORK_DIR}/.*")
  list(SORT names)
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
