# -o and --plot onto what is not a plain new file: a symbolic link (its target
# is replaced, the link stays), a FIFO and /dev/null (written directly, never
# replaced), a mode-600 file (the mode is kept); and the outputs of one run are
# all-or-nothing.  Needs mkfifo, stat and cat (POSIX).
include("${CMAKE_CURRENT_LIST_DIR}/tool_support.cmake")

set(main_job --gclk 130 --frame-fre 60 --refresh-fre 960 --gamma 2.2)
file(READ "${GOLDEN_DIR}/main_values.txt" golden_values)

function(file_mode path out_var)
  execute_process(COMMAND stat -c %a "${path}" OUTPUT_VARIABLE mode
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out_var} "${mode}" PARENT_SCOPE)
endfunction()

# A symbolic link: the file it points to gets the table, the link stays a link.
file(WRITE "${WORK_DIR}/target.txt" "previous\n")
file(CREATE_LINK target.txt "${WORK_DIR}/link.txt" SYMBOLIC)
run_tool(${main_job} --format values -o link.txt)
expect(tool_status EQUAL 0 AND tool_err STREQUAL empty MESSAGE "-o link.txt failed")
expect(IS_SYMLINK "${WORK_DIR}/link.txt" MESSAGE "the link was replaced by a file")
file(READ "${WORK_DIR}/target.txt" written)
expect(written STREQUAL golden_values MESSAGE "the link's target does not hold the table")
# A dangling link: its target is created.
file(CREATE_LINK new-target.txt "${WORK_DIR}/dangling.txt" SYMBOLIC)
run_tool(${main_job} --format values -o dangling.txt)
expect(tool_status EQUAL 0 AND IS_SYMLINK "${WORK_DIR}/dangling.txt"
       AND EXISTS "${WORK_DIR}/new-target.txt" MESSAGE "-o through a dangling link")

# A mode-600 file keeps its mode; a new file gets the umask's.
file(WRITE "${WORK_DIR}/private.csv" "previous\n")
file(CHMOD "${WORK_DIR}/private.csv" PERMISSIONS OWNER_READ OWNER_WRITE)
run_tool(${main_job} -o private.csv)
file_mode("${WORK_DIR}/private.csv" mode)
file(READ "${WORK_DIR}/private.csv" written)
expect(tool_status EQUAL 0 AND mode STREQUAL "600" AND written MATCHES "^code,standard,"
       MESSAGE "private.csv: mode ${mode} after the rewrite, or not the csv")
file(WRITE "${WORK_DIR}/shared.csv" "previous\n")
file(CHMOD "${WORK_DIR}/shared.csv" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE
     WORLD_READ)
run_tool(${main_job} -o shared.csv)
file_mode("${WORK_DIR}/shared.csv" mode)
expect(tool_status EQUAL 0 AND mode STREQUAL "664" MESSAGE "shared.csv: mode ${mode}, expected 664")

# /dev/null stays the device it is.
run_tool(${main_job} -o /dev/null)
execute_process(COMMAND test -c /dev/null RESULT_VARIABLE not_device)
expect(tool_status EQUAL 0 AND not_device EQUAL 0 MESSAGE "-o /dev/null")

# A FIFO is written into, not replaced: a reader runs beside the tool.
execute_process(COMMAND mkfifo "${WORK_DIR}/pipe" RESULT_VARIABLE status)
expect(status EQUAL 0 MESSAGE "mkfifo failed")
execute_process(COMMAND ${EMULATOR} "${TOOL}" ${main_job} --format values -o pipe
                COMMAND cat pipe
                WORKING_DIRECTORY "${WORK_DIR}" RESULTS_VARIABLE statuses
                OUTPUT_VARIABLE read_back ERROR_VARIABLE tool_err TIMEOUT 60)
expect(statuses STREQUAL "0;0" AND read_back STREQUAL golden_values
       MESSAGE "-o pipe: statuses ${statuses}, read ${read_back}")
execute_process(COMMAND test -p "${WORK_DIR}/pipe" RESULT_VARIABLE not_fifo)
expect(not_fifo EQUAL 0 MESSAGE "the FIFO was replaced")

# All or nothing: a plot that cannot be written keeps the table file as it
# was, and the other way round; so does a failing --dump.
file(WRITE "${WORK_DIR}/a.csv" "previous\n")
file(WRITE "${WORK_DIR}/p.svg" "previous\n")
run_tool(${main_job} --format csv -o a.csv --plot missing/p.svg)
file(READ "${WORK_DIR}/a.csv" kept)
expect(tool_status EQUAL 1 AND tool_err MATCHES "^gclkgamma: cannot write missing/p.svg: "
       AND kept STREQUAL "previous\n" MESSAGE "a failing plot changed a.csv")
run_tool(${main_job} --format csv -o missing/a.csv --plot p.svg)
file(READ "${WORK_DIR}/p.svg" kept)
expect(tool_status EQUAL 1 AND kept STREQUAL "previous\n" MESSAGE "a failing -o changed p.svg")
run_tool(${main_job} --format csv -o a.csv --plot p.svg --dump missing)
file(READ "${WORK_DIR}/a.csv" kept_csv)
file(READ "${WORK_DIR}/p.svg" kept_svg)
expect(tool_status EQUAL 1
       AND tool_err MATCHES "^gclkgamma: cannot write the diagnostic dump: missing: No such file"
       AND kept_csv STREQUAL "previous\n" AND kept_svg STREQUAL "previous\n"
       MESSAGE "a failing --dump changed a.csv or p.svg")
# A dump into a directory that cannot be written says why.
file(MAKE_DIRECTORY "${WORK_DIR}/locked")
file(CHMOD "${WORK_DIR}/locked" PERMISSIONS OWNER_READ OWNER_EXECUTE)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")  # root writes anyway
  run_tool(${main_job} -o a.csv --dump locked)
  file(READ "${WORK_DIR}/a.csv" kept)
  expect(tool_status EQUAL 1
         AND tool_err MATCHES "^gclkgamma: cannot write locked/test.gamma: cannot create a file in the directory locked: Permission denied\n$"
         AND kept STREQUAL "previous\n" MESSAGE "--dump into a read-only directory")
endif()
file(CHMOD "${WORK_DIR}/locked" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
# Success writes all three together.
run_tool(${main_job} --format csv -o a.csv --plot p.svg --dump .)
file(READ "${WORK_DIR}/a.csv" csv)
file(READ "${WORK_DIR}/p.svg" svg)
expect(tool_status EQUAL 0 AND csv MATCHES "^code,standard," AND svg MATCHES "^<\\?xml"
       AND EXISTS "${WORK_DIR}/test.gamma" MESSAGE "all three outputs")

# No temporary is ever left behind.
file(GLOB leftovers RELATIVE "${WORK_DIR}" "${WORK_DIR}/.*.tmp" "${WORK_DIR}/*/.*.tmp")
expect(NOT leftovers MESSAGE "temporaries left: ${leftovers}")

# Without --format the -o extension chooses it; -o - is standard output.
foreach(case
    "t.csv|^code,standard,optimized,cutoff,result\n0,"
    "t.json|^{\n  \"version\""
    "t.h|^/\\*\n \\* Gamma-correction table"
    "T.C|^/\\*\n \\* Gamma-correction table"
    "t.hpp|^/\\*\n \\* Gamma-correction table"
    "t.HH|^/\\*\n \\* Gamma-correction table"
    "t.hxx|^/\\*\n \\* Gamma-correction table"
    "t.cc|^/\\*\n \\* Gamma-correction table"
    "t.cpp|^/\\*\n \\* Gamma-correction table"
    "t.txt|^0\n16\n32\n"
    "no-extension|^GCLK 130, frame frequency 60")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 start)
  run_tool(${main_job} -o ${name})
  file(READ "${WORK_DIR}/${name}" written)
  expect(tool_status EQUAL 0 AND written MATCHES "${start}" MESSAGE "-o ${name} chose the wrong format")
endforeach()
run_tool(${main_job} --format values -o -)
expect(tool_status EQUAL 0 AND tool_out STREQUAL golden_values MESSAGE "-o - is not stdout")
list_work_dir(names)
expect(NOT names MATCHES "(^|;)-(;|$)" MESSAGE "-o - wrote a file named '-'")
