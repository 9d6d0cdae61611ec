# Runs the tool once and checks what it did: the exit code, stdout against a
# golden file, an exact text or a pattern, and stderr against a pattern.
#
#   -DTOOL=<exe> -DARGS=<list> -DEXIT=<code> -DWORK_DIR=<dir> [-DEMULATOR=<list>]
#   [-DSTDOUT_FILE=<golden>] [-DSTDOUT_TEXT=<text>] [-DSTDOUT_REGEX=<re>]
#   [-DSTDERR_REGEX=<re>] [-DACTUAL_FILE=<where to keep stdout on a mismatch>]
#
# Without any STDOUT_* check, stdout must be empty; without STDERR_REGEX,
# stderr must be empty.  Line ends are compared without carriage returns, so
# that a tool built for Windows prints the same text.
cmake_minimum_required(VERSION 3.25)

file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND ${EMULATOR} "${TOOL}" ${ARGS}
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" err "${err}")

set(problems "")
if(NOT "${status}" STREQUAL "${EXIT}")
  string(APPEND problems "exit code ${status}, expected ${EXIT}\n")
endif()

if(DEFINED STDOUT_FILE)
  file(READ "${STDOUT_FILE}" expected)
  string(REPLACE "\r\n" "\n" expected "${expected}")
  if(NOT out STREQUAL expected)
    # The first line that differs, found by consuming both texts a line at a
    # time (not as CMake lists, which brackets in the text would confuse).
    set(e_rest "${expected}")
    set(a_rest "${out}")
    set(line 1)
    set(where "")
    while(NOT where AND (NOT e_rest STREQUAL "" OR NOT a_rest STREQUAL ""))
      string(FIND "${e_rest}" "\n" e_end)
      string(FIND "${a_rest}" "\n" a_end)
      string(SUBSTRING "${e_rest}" 0 ${e_end} e)
      string(SUBSTRING "${a_rest}" 0 ${a_end} a)
      if(NOT e STREQUAL a OR (e_end EQUAL -1) OR (a_end EQUAL -1))
        set(where "first difference at line ${line}:\n  expected: ${e}\n  actual:   ${a}\n")
      else()
        math(EXPR e_end "${e_end} + 1")
        math(EXPR a_end "${a_end} + 1")
        string(SUBSTRING "${e_rest}" ${e_end} -1 e_rest)
        string(SUBSTRING "${a_rest}" ${a_end} -1 a_rest)
        math(EXPR line "${line} + 1")
      endif()
    endwhile()
    if(ACTUAL_FILE)
      file(WRITE "${ACTUAL_FILE}" "${out}")
      set(where "${where}  (actual output kept in ${ACTUAL_FILE})\n")
    endif()
    string(APPEND problems "stdout differs from ${STDOUT_FILE}\n${where}")
  endif()
elseif(DEFINED STDOUT_TEXT)
  if(NOT out STREQUAL STDOUT_TEXT)
    string(APPEND problems "stdout is\n${out}\nexpected\n${STDOUT_TEXT}\n")
  endif()
elseif(DEFINED STDOUT_REGEX)
  if(NOT out MATCHES "${STDOUT_REGEX}")
    string(APPEND problems "stdout does not match '${STDOUT_REGEX}':\n${out}\n")
  endif()
elseif(NOT out STREQUAL "")
  string(APPEND problems "stdout should be empty, but is:\n${out}\n")
endif()

if(DEFINED STDERR_REGEX)
  if(NOT err MATCHES "${STDERR_REGEX}")
    string(APPEND problems "stderr does not match '${STDERR_REGEX}':\n${err}\n")
  endif()
elseif(NOT err STREQUAL "")
  string(APPEND problems "stderr should be empty, but is:\n${err}\n")
endif()

if(problems)
  string(REPLACE ";" " " command "${TOOL} ${ARGS}")
  message(FATAL_ERROR "${command}\n${problems}")
endif()
