# Fails unless the x87 host's own float code is x87 code: its probe, which
# runs after every library call, multiplies on the x87 stack, and neither it
# nor main (where the parent compares gammas) touches an SSE register.
#   cmake -DOBJDUMP=<objdump of the cross binutils> -DPROGRAM=<the .exe> -P check_x87_host.cmake
cmake_minimum_required(VERSION 3.25)

set(problems "")
# COFF symbols of cdecl functions carry a leading underscore.
foreach(function fp_probe main)
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "--disassemble=_${function}" "${PROGRAM}"
    OUTPUT_VARIABLE code RESULT_VARIABLE status)
  # objdump goes on past the function; it ends at the first empty line.
  string(REGEX MATCH "<_${function}>:\n.*" body "${code}")
  string(FIND "${body}" "\n\n" end)
  if(end GREATER 0)
    string(SUBSTRING "${body}" 0 ${end} body)
  endif()
  if(NOT status EQUAL 0 OR NOT body)
    list(APPEND problems "no code found for ${function}")
    continue()
  endif()
  if(body MATCHES "%xmm")
    list(APPEND problems "${function} uses SSE registers:\n${body}")
  endif()
  if(function STREQUAL "fp_probe" AND NOT body MATCHES "\tfmul[a-z]*[ \t]")
    list(APPEND problems "fp_probe does not multiply on the x87:\n${body}")
  endif()
endforeach()

if(problems)
  string(REPLACE ";" "\n" problems "${problems}")
  message(FATAL_ERROR "${PROGRAM}:\n${problems}")
endif()
message(STATUS "the host's float code is x87 code")
