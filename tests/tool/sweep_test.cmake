# gclkgamma sweep: rows in grid order, each row the same as a single run of
# its setting, the same bytes whatever the number of threads, settings files
# good and bad.
include("${CMAKE_CURRENT_LIST_DIR}/tool_support.cmake")

set(columns "gclk,frame_fre,refresh_fre,gamma,merge_bit,delta,code,real_gray_level,gray_level_bit,distinct_levels,smallest_step,largest_step,first_above_zero,falls,out_of_range")

# The rows of a CSV text after its header, as a list.
function(csv_rows text out_var)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  list(POP_FRONT lines)
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

# --- Grid order: GCLK outermost, delta innermost ----------------------------
run_tool(sweep --gclk 64,130 --frame-fre 60 --refresh-fre 960:1920:960 --gamma 2.2,2.6
         --merge-bit 0 --delta 0:1 --jobs 3)
expect(tool_status EQUAL 0 AND tool_err STREQUAL empty AND tool_out MATCHES "^${columns}\n"
       MESSAGE "small grid")
csv_rows("${tool_out}" rows)
set(order "")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*" settings "${row}")
  list(APPEND order "${settings}")
endforeach()
set(expected_order "")
foreach(gclk 64 130)
  foreach(refresh 960 1920)
    foreach(gamma 2.2 2.6)
      foreach(delta 0 1)
        list(APPEND expected_order "${gclk},60,${refresh},${gamma},0,${delta}")
      endforeach()
    endforeach()
  endforeach()
endforeach()
expect(order STREQUAL expected_order MESSAGE "rows out of grid order:\n${order}")

# --- Each row is what a single run says about its setting -------------------
# A sample of a grid that includes a falling table, one outside 16 bits and a
# rejected setting (GCLK 1: 15 counts at refresh 960 is accepted, at 60 not).
run_tool(sweep --gclk 1,64,130,1024 --frame-fre 60 --refresh-fre 60,960,3840 --gamma 2.2,3
         --merge-bit 0,3 --delta 0,-3 --keep-rejected)
expect(tool_status EQUAL 0 MESSAGE "sample grid")
csv_rows("${tool_out}" rows)
list(LENGTH rows n)
expect(n EQUAL 96 MESSAGE "sample grid: ${n} rows, expected 96")
set(rejected_seen 0)
foreach(k 0 1 5 10 17 23 30 41 47 52 63 70 77 88 95)
  list(GET rows ${k} row)
  string(REPLACE "," ";" f "${row}")
  list(GET f 0 gclk)
  list(GET f 1 frame)
  list(GET f 2 refresh)
  list(GET f 3 gamma)
  list(GET f 4 merge)
  list(GET f 5 delta)
  list(GET f 6 code)
  set(job --gclk ${gclk} --frame-fre ${frame} --refresh-fre ${refresh} --gamma ${gamma}
          --merge-bit ${merge} --delta ${delta})
  if(NOT code EQUAL 0)
    math(EXPR rejected_seen "${rejected_seen} + 1")
    list(GET f 7 level)
    run_tool(${job})
    expect(tool_status EQUAL 1 AND code EQUAL 2 AND tool_err MATCHES "real gray level ${level} is out of range"
           AND row MATCHES ",${level},11,,,,,,$"
           MESSAGE "row ${k} (${row}): the single run says ${tool_err}")
    continue()
  endif()
  # The values on stdout, the summary beside them on stderr.
  run_tool(${job} --summary --format values)
  expect(tool_status EQUAL 0 MESSAGE "row ${k}: the single run failed")
  set(summary "${tool_err}")
  string(REGEX MATCH "^([0-9-]+\n)+" values "${tool_out}")
  string(REGEX REPLACE "\n$" "" values "${values}")
  string(REPLACE "\n" ";" values "${values}")
  set(first_above_zero -1)
  set(i 0)
  foreach(v IN LISTS values)
    if(v GREATER 0)
      set(first_above_zero ${i})
      break()
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  string(REGEX MATCH "([0-9]+) distinct levels" _ "${summary}")
  set(distinct ${CMAKE_MATCH_1})
  string(REGEX MATCH "smallest step: (-?[0-9]+)" _ "${summary}")
  set(smallest ${CMAKE_MATCH_1})
  string(REGEX MATCH "largest step: (-?[0-9]+)" _ "${summary}")
  set(largest ${CMAKE_MATCH_1})
  set(falls 0)
  if(summary MATCHES "falls ([0-9]+) time")
    set(falls ${CMAKE_MATCH_1})
  endif()
  set(outside 0)
  if(summary MATCHES "\nwarning: ([0-9]+) entr")
    set(outside ${CMAKE_MATCH_1})
  endif()
  run_tool(${job} --format table)
  string(REGEX MATCH "real gray level ([0-9]+), bit depth ([0-9]+)" _ "${tool_out}")
  set(expected_row "${gclk},${frame},${refresh},${gamma},${merge},${delta},0,${CMAKE_MATCH_1},${CMAKE_MATCH_2},${distinct},${smallest},${largest},${first_above_zero},${falls},${outside}")
  expect(row STREQUAL expected_row MESSAGE "row ${k}:\n  sweep  ${row}\n  single ${expected_row}")
endforeach()
expect(rejected_seen GREATER 0 MESSAGE "the sample has no rejected setting")

# Without --keep-rejected the rejected settings are counted on stderr.
run_tool(sweep --gclk 1,64 --frame-fre 60 --refresh-fre 60,960)
csv_rows("${tool_out}" rows)
list(LENGTH rows n)
expect(tool_status EQUAL 0 AND n EQUAL 3
       AND tool_err MATCHES "^gclkgamma: sweep: 1 of 4 settings rejected by the library and left out"
       MESSAGE "rejected settings without --keep-rejected: ${n} rows")

# --- The same bytes on one thread and on eight ------------------------------
# 4224 rows: seventeen chunks of work that the threads finish in any order.
set(grid sweep --gclk 64:1024:64 --frame-fre 60,120 --refresh-fre 960,1920,3840
         --gamma 1.8:2.8:0.1 --merge-bit 0:3 --keep-rejected)
foreach(format csv json)
  run_tool(${grid} --format ${format} --jobs 1)
  set(one "${tool_out}")
  run_tool(${grid} --format ${format} --jobs 8)
  expect(tool_status EQUAL 0 AND tool_out STREQUAL one MESSAGE "--jobs 8 differs from --jobs 1 (${format})")
endforeach()
string(JSON length ERROR_VARIABLE json_error LENGTH "${one}")
string(JSON last_gclk GET "${one}" 4223 gclk)
expect(length EQUAL 4224 AND NOT json_error AND last_gclk EQUAL 1024
       AND one MATCHES "\"gamma\": 2.8, \"merge_bit\": 3, [^\n]*}\n]\n$"
       MESSAGE "json: ${length} rows, the last GCLK ${last_gclk}: ${json_error}")

# Gammas that are not finite are kept as rejected rows: the JSON is read by a
# JSON reader, their gamma and figures are null, a finite gamma a number.
run_tool(sweep --gclk 130 --frame-fre 60 --refresh-fre 960 --gamma inf,nan,-inf,3 --keep-rejected
         --format json)
string(JSON length ERROR_VARIABLE json_error LENGTH "${tool_out}")
expect(tool_status EQUAL 0 AND length EQUAL 4 AND NOT json_error
       MESSAGE "json with gammas that are not finite: ${json_error}\n${tool_out}")
foreach(k 0 1 2)
  string(JSON type ERROR_VARIABLE json_error TYPE "${tool_out}" ${k} gamma)
  string(JSON figure_type TYPE "${tool_out}" ${k} distinct_levels)
  string(JSON code GET "${tool_out}" ${k} code)
  expect(type STREQUAL "NULL" AND figure_type STREQUAL "NULL" AND code EQUAL 1
         MESSAGE "row ${k}: gamma ${type}, figures ${figure_type}, code ${code}")
endforeach()
string(JSON gamma GET "${tool_out}" 3 gamma)
string(JSON code GET "${tool_out}" 3 code)
expect(gamma EQUAL 3 AND code EQUAL 0 MESSAGE "row 3: gamma ${gamma}, code ${code}")

# --- Settings files ---------------------------------------------------------
# Columns in any order, '_' or '-', comments and empty lines: the same rows as
# the grid of the same settings.
file(WRITE "${WORK_DIR}/panels.csv"
  "# panels to compare\nrefresh_fre,gclk,frame-fre,gamma\n960,64,60,2.2\n\n1920,64,60,2.2\n960,130,60,2.2\n1920,130,60,2.2\n")
run_tool(sweep --settings panels.csv -o from-file.csv)
file(READ "${WORK_DIR}/from-file.csv" from_file)
run_tool(sweep --gclk 64,130 --frame-fre 60 --refresh-fre 960,1920 --gamma 2.2)
expect(tool_status EQUAL 0 AND from_file STREQUAL tool_out MESSAGE "settings file rows:\n${from_file}")

# As a spreadsheet writes them (Excel's "CSV UTF-8"): a byte-order mark,
# CRLF, quoted headers and fields, blanks around fields.  A column the sweep
# does not know labels the rows: it leads every output row, unchanged (quoted
# again where it must be).
string(ASCII 239 187 191 bom)
file(WRITE "${WORK_DIR}/excel.csv"
  "${bom}\"panel\",\"refresh_fre\",gclk,\"Frame-Fre\",gamma\r\n\"left, top\",960,64,60,\"2.2\"\r\n\"say \"\"hi\"\"\", 1920 ,64,60,2.2\r\n#2,960,130,60,2.2\r\nplain,\"1920\",130 , 60,2.2\r\n")
run_tool(sweep --settings excel.csv)
set(labelled "panel,${columns}\n")
csv_rows("${from_file}" grid_rows)
list(GET grid_rows 0 r0)
list(GET grid_rows 1 r1)
list(GET grid_rows 3 r3)
string(APPEND labelled "\"left, top\",${r0}\n\"say \"\"hi\"\"\",${r1}\nplain,${r3}\n")
expect(tool_status EQUAL 0 AND tool_err STREQUAL empty AND tool_out STREQUAL labelled
       MESSAGE "a spreadsheet's settings file with a label column:\n${tool_out}\nexpected\n${labelled}")
run_tool(sweep --settings excel.csv --format json)
string(JSON first_panel GET "${tool_out}" 0 panel)
string(JSON second_panel GET "${tool_out}" 1 panel)
expect(tool_status EQUAL 0 AND first_panel STREQUAL "left, top" AND second_panel STREQUAL "say \"hi\""
       AND tool_out MATCHES "^\\[\n  {\"panel\": \"left, top\", \"gclk\": 64, "
       MESSAGE "labels in json rows")

# The sweep's own CSV is a settings file: its result columns are ignored and
# recomputed, so a filtered sweep runs again to the same rows (here the rows
# with double-fre multiples, whose gclk column agrees with them, and a label).
run_tool(sweep --double-fre 2,4 --frame-fre 60 --refresh-fre 960,1920 --gamma 2.2,2.6 --merge-bit 1)
set(swept "${tool_out}")
file(WRITE "${WORK_DIR}/swept.csv" "${swept}")
run_tool(sweep --settings swept.csv)
expect(tool_status EQUAL 0 AND tool_out STREQUAL swept MESSAGE "the sweep's output as settings:\n${tool_out}")
string(REGEX REPLACE "\n[^\n]*,2.6,[^\n]*" "" filtered "${swept}")
file(WRITE "${WORK_DIR}/filtered.csv" "${filtered}")
run_tool(sweep --settings filtered.csv --keep-rejected)
expect(tool_status EQUAL 0 AND tool_out STREQUAL filtered MESSAGE "a filtered sweep run again:\n${tool_out}")
run_tool(sweep --settings excel.csv -o labelled.csv)
run_tool(sweep --settings labelled.csv)
expect(tool_status EQUAL 0 AND tool_out STREQUAL labelled MESSAGE "a labelled sweep run again:\n${tool_out}")

# A bad row: a message naming the file and line, exit 1, nothing written.
file(WRITE "${WORK_DIR}/out.csv" "previous\n")
foreach(case
    "not_a_number|gclk,frame-fre,refresh-fre\n130,60,960\n130,x,960\n|bad.csv line 3: frame-fre: 'x' is not a whole decimal number"
    "field_count|gclk,frame-fre,refresh-fre\n# c\n130,60\n|bad.csv line 3: 2 fields where the header names 3"
    "gamma|gclk,frame-fre,refresh-fre,gamma\n130,60,960,2.2\n130,60,960,two\n|bad.csv line 3: gamma: 'two' is not a number"
    "too_large|gclk,frame-fre,refresh-fre\n130,60,2147483648\n|bad.csv line 2: refresh-fre: 2147483648 is outside the accepted range"
    "double_fre|double_fre,frame-fre,refresh-fre\n4,60,960\n3,60,960\n|bad.csv line 3: double-fre: 3 is not one of 1, 2, 4, 8"
    "missing_column|gclk,refresh-fre\n130,960\n|bad.csv line 1: the header names no frame-fre column"
    "timings_disagree|gclk,double-fre,frame-fre,refresh-fre\n512,2,60,960\n500,2,60,960\n|bad.csv line 3: gclk 500 is not the GCLK of double-fre 2 \\(512\\). give one of them"
    "frame_decimal|gclk,frame-fre,refresh-fre\n130,59.94,960\n|bad.csv line 2: frame-fre: '59.94' is not a whole decimal number: frequencies are whole hertz"
    "quote_not_closed|gclk,frame-fre,refresh-fre\n130,60,960\n\"130,60,960\n|bad.csv line 3: field 1: a quote is opened and never closed"
    "quote_then_text|gclk,frame-fre,refresh-fre\n\"130\"0,60,960\n|bad.csv line 2: field 1: text follows its closing quote"
    "repeated_column|gclk,frame-fre,refresh-fre,frame_fre\n|bad.csv line 1: the header names the column 'frame_fre' twice"
    "no_header|# only a comment\n\n|bad.csv has no header row")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 contents)
  list(GET fields 2 message)
  string(REPLACE "\\n" "\n" contents "${contents}")
  file(WRITE "${WORK_DIR}/bad.csv" "${contents}")
  run_tool(sweep --settings bad.csv -o out.csv)
  file(READ "${WORK_DIR}/out.csv" kept)
  expect(tool_status EQUAL 1 AND tool_out STREQUAL empty AND kept STREQUAL "previous\n"
         AND tool_err MATCHES "^gclkgamma: ${message}[^\n]*\n$"
         MESSAGE "settings file ${name}")
  run_tool(sweep --settings bad.csv)
  expect(tool_status EQUAL 1 AND tool_out STREQUAL empty MESSAGE "settings file ${name} to stdout")
endforeach()
# A row longer than the limit is refused with its line number before it is
# split (a line of commas once took gigabytes): exit 1, nothing written.
string(REPEAT "," 70000 commas)
file(WRITE "${WORK_DIR}/bad.csv" "gclk,frame-fre,refresh-fre\n130,60,960\n${commas}\n")
run_tool(sweep --settings bad.csv -o out.csv)
file(READ "${WORK_DIR}/out.csv" kept)
expect(tool_status EQUAL 1 AND kept STREQUAL "previous\n"
       AND tool_err MATCHES "^gclkgamma: bad.csv line 3: the row is longer than 65536 bytes, the longest a settings row may be\n$"
       MESSAGE "a row past the limit")
# Not a regular file: read once, as it comes (here empty).
run_tool(sweep --settings /dev/null)
expect(tool_status EQUAL 1 AND tool_err MATCHES "^gclkgamma: /dev/null has no header row\n$"
       MESSAGE "an empty stream as settings")
run_tool(sweep --settings .)
expect(tool_status EQUAL 1 AND tool_err MATCHES "^gclkgamma: cannot read the settings file .: it is a directory\n$"
       MESSAGE "a directory as settings")
run_tool(sweep --settings missing.csv)
expect(tool_status EQUAL 1
       AND tool_err MATCHES "^gclkgamma: cannot read the settings file missing.csv: No such file"
       MESSAGE "a missing settings file")

list_work_dir(names)
set(expected_names "bad.csv;excel.csv;filtered.csv;from-file.csv;labelled.csv;out.csv;panels.csv;swept.csv")
expect(names STREQUAL expected_names MESSAGE "left in the work directory: ${names}")

# -o as for a single run: through a symbolic link to its target, keeping the
# mode, directly into /dev/null; an output that cannot be written fails before
# any computing and leaves nothing.
file(WRITE "${WORK_DIR}/rows-target.csv" "previous\n")
file(CHMOD "${WORK_DIR}/rows-target.csv" PERMISSIONS OWNER_READ OWNER_WRITE)
file(CREATE_LINK rows-target.csv "${WORK_DIR}/rows.csv" SYMBOLIC)
run_tool(sweep --gclk 64,130 --frame-fre 60 --refresh-fre 960,1920 --gamma 2.2 -o rows.csv)
file(READ "${WORK_DIR}/rows-target.csv" rows_text)
execute_process(COMMAND stat -c %a "${WORK_DIR}/rows-target.csv" OUTPUT_VARIABLE mode
                OUTPUT_STRIP_TRAILING_WHITESPACE)
expect(tool_status EQUAL 0 AND IS_SYMLINK "${WORK_DIR}/rows.csv" AND rows_text STREQUAL from_file
       AND mode STREQUAL "600" MESSAGE "sweep -o through a link: mode ${mode}\n${rows_text}")
run_tool(sweep --gclk 64,130 --frame-fre 60 --refresh-fre 960 -o /dev/null)
expect(tool_status EQUAL 0 AND tool_out STREQUAL empty MESSAGE "sweep -o /dev/null")
run_tool(sweep --gclk 64,130 --frame-fre 60 --refresh-fre 960 -o missing/rows.csv)
expect(tool_status EQUAL 1 AND tool_out STREQUAL empty
       AND tool_err MATCHES "^gclkgamma: cannot write missing/rows.csv: cannot create a file in the directory missing: No such file or directory\n$"
       MESSAGE "sweep -o into a missing directory")
file(GLOB leftovers RELATIVE "${WORK_DIR}" "${WORK_DIR}/.*.tmp")
expect(NOT leftovers MESSAGE "temporaries left: ${leftovers}")
