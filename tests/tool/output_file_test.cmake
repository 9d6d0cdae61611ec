# -o FILE: the file is written whole or not at all, and nothing else is left
# beside it.
include("${CMAKE_CURRENT_LIST_DIR}/tool_support.cmake")

set(main_job --gclk 130 --frame-fre 60 --refresh-fre 960 --gamma 2.2)
file(READ "${GOLDEN_DIR}/main_values.txt" golden_values)

# A new file: the values, nothing on stdout, no temporary left.
run_tool(${main_job} --format values -o table.txt)
expect(tool_status EQUAL 0 AND tool_out STREQUAL empty AND tool_err STREQUAL empty
       MESSAGE "-o table.txt failed")
file(READ "${WORK_DIR}/table.txt" written)
expect(written STREQUAL golden_values MESSAGE "table.txt differs from main_values.txt")
list_work_dir(names)
expect(names STREQUAL "table.txt" MESSAGE "left beside the output: ${names}")

# Settings the library rejects: the existing file stays as it was.
file(WRITE "${WORK_DIR}/table.txt" "previous\n")
run_tool(--gclk 130 --frame-fre 60 --refresh-fre 960 --gamma 5 --format values -o table.txt)
expect(tool_status EQUAL 1 AND tool_err MATCHES "gamma 5 is out of range"
       MESSAGE "rejected settings with -o")
file(READ "${WORK_DIR}/table.txt" kept)
expect(kept STREQUAL "previous\n" MESSAGE "a rejected run changed table.txt")

# A C header of an empty table is refused: the existing file stays too.
run_tool(--gclk 2048 --frame-fre 60 --refresh-fre 3840 --force --format c -o table.txt)
expect(tool_status EQUAL 1 MESSAGE "an empty C header should be refused")
file(READ "${WORK_DIR}/table.txt" kept)
expect(kept STREQUAL "previous\n" MESSAGE "a refused C header changed table.txt")

# An existing file is replaced whole.
run_tool(${main_job} --format values -o table.txt)
file(READ "${WORK_DIR}/table.txt" written)
expect(tool_status EQUAL 0 AND written STREQUAL golden_values MESSAGE "table.txt not replaced")

# Paths that cannot be written: a clear message, exit 1, no file.
run_tool(${main_job} -o missing-dir/table.txt)
expect(tool_status EQUAL 1 AND tool_out STREQUAL empty
       AND tool_err MATCHES "^gclkgamma: cannot write missing-dir/table.txt: [^\n]+\n$"
       MESSAGE "-o into a missing directory")
file(MAKE_DIRECTORY "${WORK_DIR}/a-directory")
run_tool(${main_job} -o a-directory)
expect(tool_status EQUAL 1
       AND tool_err MATCHES "^gclkgamma: cannot write a-directory: it is a directory\n$"
       MESSAGE "-o onto a directory")
list_work_dir(names)
set(expected_names "a-directory;table.txt")
expect(names STREQUAL expected_names MESSAGE "left behind: ${names}")
file(GLOB inside "${WORK_DIR}/a-directory/*" "${WORK_DIR}/a-directory/.*")
expect(NOT inside MESSAGE "written into a-directory: ${inside}")

# The plot goes through the same writer.
run_tool(${main_job} --plot missing-dir/plot.svg)
expect(tool_status EQUAL 1 AND tool_err MATCHES "cannot write missing-dir/plot.svg"
       MESSAGE "--plot into a missing directory")

# An empty name is named as such, not as a directory.
# (run_tool() would lose an empty argument on the way.)
execute_process(COMMAND ${EMULATOR} "${TOOL}" ${main_job} -o ""
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE tool_status ERROR_VARIABLE tool_err)
expect(tool_status EQUAL 1 AND tool_err MATCHES "gclkgamma: cannot write '': the file name is empty\n$"
       MESSAGE "-o ''")

# Two outputs of one run that name one file, also through a link: a usage
# error before anything is written.
file(WRITE "${WORK_DIR}/same.svg" "previous\n")
file(CREATE_LINK same.svg "${WORK_DIR}/link.svg" SYMBOLIC)
file(WRITE "${WORK_DIR}/test.gamma" "previous\n")
foreach(pair "--format;csv;-o;same.svg;--plot;same.svg" "--format;csv;-o;same.svg;--plot;link.svg"
             "--format;csv;-o;test.gamma;--dump;.")
  run_tool(${main_job} ${pair})
  file(READ "${WORK_DIR}/same.svg" kept_svg)
  file(READ "${WORK_DIR}/test.gamma" kept_dump)
  expect(tool_status EQUAL 2 AND tool_err MATCHES "name the same file"
         AND kept_svg STREQUAL "previous\n" AND kept_dump STREQUAL "previous\n"
         MESSAGE "${pair}: status ${tool_status}: ${tool_err}")
endforeach()
