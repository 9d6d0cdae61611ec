# Fails unless the DLL's export table holds exactly the fifteen functions and
# the three thread-safe gclkgamma_ functions,
# under their plain names, with the DLL named gclkgamma.dll; unless it
# imports from Windows system DLLs only (no runtime DLL of the toolchain);
# and unless each exported function realigns the stack on entry.
#   cmake -DOBJDUMP=<objdump of the cross binutils> -DDLL=<gclkgamma.dll> -P check_dll_tables.cmake
cmake_minimum_required(VERSION 3.25)

set(expected
  doubleFre getCorrectedDataSet getGrayLevelBit getRealGrayLevel get_ErrorInfo
  isGammaCorrectionOverFlag process reserve setFrameFre setGCLK setGammaDelta
  setGammaValue setRefreshFre set_GammaModel set_MergeBit
  gclkgamma_compute gclkgamma_error_text gclkgamma_settings_init)
# KERNEL32 and the C runtime, as every MinGW-w64 program uses them.
set(allowed_imports kernel32.dll msvcrt.dll)

execute_process(COMMAND "${OBJDUMP}" -p "${DLL}"
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${DLL}")
endif()
string(REPLACE ";" "," headers "${headers}")
string(REPLACE "\n" ";" lines "${headers}")

set(problems "")
set(exports "")
set(imports "")
set(dll_name "")
set(in_names FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_names TRUE)
  elseif(in_names AND line MATCHES "^\t\\[ *[0-9]+\\] (.+)$")
    list(APPEND exports "${CMAKE_MATCH_1}")
  elseif(in_names)
    set(in_names FALSE)
  endif()
  if(line MATCHES "^\tDLL Name: (.+)$")
    list(APPEND imports "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Name[ \t]+[0-9a-fA-F]+ (.+)$")
    set(dll_name "${CMAKE_MATCH_1}")
  endif()
endforeach()

list(SORT exports)
list(SORT expected)
if(NOT exports STREQUAL expected)
  list(JOIN expected " " expected_text)
  list(JOIN exports " " found_text)
  list(APPEND problems "exports differ\n  expected: ${expected_text}\n  found:    ${found_text}")
endif()
if(NOT dll_name STREQUAL "gclkgamma.dll")
  list(APPEND problems "the export directory names the DLL \"${dll_name}\", not gclkgamma.dll")
endif()
if(NOT imports)
  list(APPEND problems "no import table found")
endif()
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST allowed_imports)
    list(APPEND problems "imports from ${dll}, which is not a Windows system DLL")
  endif()
endforeach()

# Every exported function that uses its stack frame begins by aligning the
# stack pointer to 16 bytes (force_align_arg_pointer): "and $0xfffffff0,%esp"
# among its first instructions, after the registers it saves.  A leaf that
# calls nothing and reserves no stack (gclkgamma_settings_init) has nothing
# that alignment could affect, and the compiler leaves the realignment out.
# The DLL keeps its COFF symbols, where cdecl names carry a leading
# underscore.
foreach(name IN LISTS expected)
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "--disassemble=_${name}" "${DLL}"
    OUTPUT_VARIABLE code RESULT_VARIABLE status)
  string(REGEX MATCH "<_${name}>:\n([^\n]*\n?)([^\n]*\n?)?([^\n]*\n?)?([^\n]*\n?)?([^\n]*\n?)?([^\n]*\n?)?([^\n]*\n?)?" prologue "${code}")
  string(REGEX MATCH "<_${name}>:\n.*" body "${code}")
  if(NOT status EQUAL 0 OR NOT prologue)
    list(APPEND problems "no code found for ${name} (is the DLL stripped?)")
  elseif(NOT prologue MATCHES "and +\\$0xfffffff0,%esp" AND
         (body MATCHES "\tcall" OR body MATCHES "sub +[^\n]*,%esp"))
    list(APPEND problems "${name} does not realign the stack:\n${prologue}")
  endif()
endforeach()

if(problems)
  string(REPLACE ";" "\n" problems "${problems}")
  message(FATAL_ERROR "${DLL}:\n${problems}")
endif()
list(JOIN imports ", " import_list)
message(STATUS "exactly the fifteen functions and the three gclkgamma_ functions are exported, each realigning the stack; "
               "imports only from ${import_list}")
