# The memory formats as files: -o FILE.ext chooses the format by its
# extension and writes the bytes --format prints, and --format bin reaches a
# file and a pipe unchanged (no byte translated, none added or lost).
include("${CMAKE_CURRENT_LIST_DIR}/tool_support.cmake")

set(main_job --gclk 130 --frame-fre 60 --refresh-fre 960 --gamma 2.2)
set(rgb_job --gclk 130 --frame-fre 60 --refresh-fre 960 --gamma 2.2,2.4,2.6)

# Every extension against the format it stands for, byte for byte.
foreach(pair mem:mem coe:coe mif:mif hex:ihex IHEX:ihex bin:bin vhd:vhdl vhdl:vhdl)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 ext)
  list(GET pair 1 format)
  run_tool(${main_job} -o "table.${ext}")
  expect(tool_status EQUAL 0 AND tool_out STREQUAL empty MESSAGE "-o table.${ext} failed")
  execute_process(COMMAND ${EMULATOR} "${TOOL}" ${main_job} --format ${format}
    WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_FILE "${WORK_DIR}/stdout.${ext}" RESULT_VARIABLE status)
  file(READ "${WORK_DIR}/table.${ext}" written HEX)
  file(READ "${WORK_DIR}/stdout.${ext}" printed HEX)
  expect(status EQUAL 0 AND written STREQUAL printed AND NOT written STREQUAL empty
         MESSAGE "-o table.${ext} differs from --format ${format}")
endforeach()

# The raw words: 256 little-endian 16-bit words by default (entry 1 = 16,
# entry 255 = 65488 = 0xFFD0); big-endian and 32 bits when asked, three
# channels one after another.  Bytes such as 0x0A, 0x0D and 0x00 occur and
# must come through as they are.
foreach(case
    "little16|${main_job}|512|0000100020003000|d0ff"
    "big16|${main_job};--endian;big|512|0000001000200030|ffd0"
    "big32|${main_job};--endian;big;--word-bits;32|1024|0000000000000010|0000ffd0"
    "rgb32|${rgb_job};--word-bits;32|3072|0000000010000000|f0ff0000")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields -3 size)
  list(GET fields -2 head)
  list(GET fields -1 tail)
  list(SUBLIST fields 1 -1 rest)
  list(LENGTH rest n)
  math(EXPR n "${n} - 3")
  list(SUBLIST rest 0 ${n} args)
  run_tool(${args} --format bin -o "${name}.bin")
  expect(tool_status EQUAL 0 MESSAGE "--format bin -o ${name}.bin failed")
  execute_process(COMMAND ${EMULATOR} "${TOOL}" ${args} --format bin
    WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_FILE "${WORK_DIR}/${name}.stdout"
    ERROR_QUIET RESULT_VARIABLE status)
  file(SIZE "${WORK_DIR}/${name}.bin" written_size)
  file(READ "${WORK_DIR}/${name}.bin" written HEX)
  file(READ "${WORK_DIR}/${name}.stdout" printed HEX)
  string(SUBSTRING "${written}" 0 16 got_head)
  string(LENGTH "${tail}" tail_length)
  string(LENGTH "${written}" length)
  math(EXPR at "${length} - ${tail_length}")
  string(SUBSTRING "${written}" ${at} -1 got_tail)
  expect(status EQUAL 0 AND written STREQUAL printed
         MESSAGE "${name}: stdout differs from the file")
  expect(written_size EQUAL size AND got_head STREQUAL head AND got_tail STREQUAL tail
         MESSAGE "${name}: ${written_size} bytes, starting ${got_head}, ending ${got_tail}: expected ${size}, ${head}, ${tail}")
endforeach()
# The line feed and carriage return bytes the paragraph above counts on.
file(READ "${WORK_DIR}/little16.bin" written HEX)
expect(written MATCHES "^(....)*300a" AND written MATCHES "^(....)*500d"
       MESSAGE "little16.bin holds no 0x0A30 or 0x0D50: the check proves less than it says")

# Never to a terminal: `script` gives the tool one (util-linux, on every
# Debian system).
find_program(SCRIPT script)
if(SCRIPT AND NOT EMULATOR)
  string(REPLACE ";" " " command "'${TOOL}' ${main_job} --format bin")
  execute_process(COMMAND "${SCRIPT}" -qec "${command}" /dev/null
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out)
  expect(status EQUAL 1 AND out MATCHES "^gclkgamma: the bytes of --format bin are not written to a terminal; give -o FILE or redirect stdout\r?\n$"
         MESSAGE "--format bin on a terminal: ${status}: ${out}")
else()
  message(STATUS "script not found: --format bin on a terminal not checked")
endif()
