# --plot: the SVG is well-formed XML, converts with rsvg-convert, and shows the
# settings, both axes and the curves; also for a table that is empty or
# negative, and on a logarithmic axis.
include("${CMAKE_CURRENT_LIST_DIR}/tool_support.cmake")

function(check_plot name)
  set(svg "${WORK_DIR}/${name}.svg")
  run_tool(${ARGN} --plot ${name}.svg)
  expect(tool_status EQUAL 0 AND tool_out STREQUAL empty MESSAGE "${name}: --plot failed")
  execute_process(COMMAND "${XMLLINT}" --noout "${svg}" RESULT_VARIABLE status ERROR_VARIABLE err)
  expect(status EQUAL 0 MESSAGE "${name}: xmllint rejects the SVG: ${err}")
  execute_process(COMMAND "${RSVG_CONVERT}" -o "${WORK_DIR}/${name}.png" "${svg}"
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  file(SIZE "${WORK_DIR}/${name}.png" png_size)
  expect(status EQUAL 0 AND png_size GREATER 1000
         MESSAGE "${name}: rsvg-convert failed (${png_size} bytes): ${err}")
  file(READ "${svg}" text)
  set(plot_text "${text}" PARENT_SCOPE)
endfunction()

set(main_job --gclk 130 --frame-fre 60 --refresh-fre 960 --gamma 2.2)

check_plot(linear ${main_job})
foreach(part "<title>Gamma table: GCLK 130, frame frequency 60, refresh frequency 960, gamma 2.2, merge-bit 0, delta 0</title>"
             "real gray level 2079, bit depth 12" "linear y axis" ">input code<" ">65536<" ">255<"
             "result table \\(256 distinct levels\\)" "ideal 65536")
  expect(plot_text MATCHES "${part}" MESSAGE "linear plot lacks '${part}'")
endforeach()
expect(NOT plot_text MATCHES "16-bit limit" MESSAGE "linear plot draws limits no entry crosses")
# 256 markers, one per input code.
string(REGEX MATCHALL "<circle cx=" markers "${plot_text}")
list(LENGTH markers n)
expect(n EQUAL 257 MESSAGE "linear plot: ${n} markers, expected 256 and one in the legend")

check_plot(logarithmic ${main_job} --plot-log)
foreach(part "logarithmic y axis" ">1<" ">10<" ">100000<")
  expect(plot_text MATCHES "${part}" MESSAGE "log plot lacks '${part}'")
endforeach()
# Code 0 (value 0) has no place on a logarithmic axis: 255 markers.
string(REGEX MATCHALL "<circle cx=" markers "${plot_text}")
list(LENGTH markers n)
expect(n EQUAL 256 MESSAGE "log plot: ${n} markers, expected 255 and one in the legend")

# A rejected set run with --force: an empty result table, and a negative one.
check_plot(empty --gclk 2048 --frame-fre 60 --refresh-fre 3840 --force)
expect(plot_text MATCHES "result table: empty" MESSAGE "empty plot lacks its legend")
check_plot(negative --gclk 130 --frame-fre -60 --refresh-fre 960 --force)
# Entries below 0 (--delta -3 at code 1 = -32): both limits drawn.
check_plot(below_zero ${main_job} --delta -3)
expect(plot_text MATCHES "<g class=\"limits\"[^\n]*>\n<line [^\n]*/>\n<text [^>]*>16-bit limit 0</text>\n<line [^\n]*/>\n<text [^>]*>16-bit limit 65535</text>"
       MESSAGE "a plot below 0 lacks the limits 0 and 65535")

# A table above 65535 (the warning's "outside 0..65535"): the limits drawn,
# on a logarithmic axis the 65535 line alone.
check_plot(above_16_bits --gclk 2049 --frame-fre 60 --refresh-fre 60)
expect(plot_text MATCHES ">16-bit limit 0<" AND plot_text MATCHES ">16-bit limit 65535<"
       MESSAGE "a plot above 65535 lacks the limits")
check_plot(above_16_bits_log --gclk 2049 --frame-fre 60 --refresh-fre 60 --plot-log)
expect(NOT plot_text MATCHES ">16-bit limit 0<" AND plot_text MATCHES ">16-bit limit 65535<"
       MESSAGE "a logarithmic plot above 65535: the 65535 limit alone")
check_plot(negative_log --gclk 130 --frame-fre -60 --refresh-fre 960 --force --plot-log)
check_plot(not_a_number --gclk 130 --frame-fre 60 --refresh-fre 960 --gamma nan --force --plot-log)

# Three channels: a result curve each in red, green and blue, with a marker
# per code, and each channel's ideal law.
check_plot(rgb --gclk 130 --frame-fre 60 --refresh-fre 960 --gamma 2.2,2.4,2.6 --plot-log)
foreach(part "gamma 2.2/2.4/2.6 \\(red/green/blue\\)" "red result table, gamma 2.2 \\(256 distinct levels\\)"
             "green result table, gamma 2.4" "blue result table, gamma 2.6" "blue ideal 65536"
             "<g fill=\"#d62728\" stroke=\"none\">" "<g fill=\"#2ca02c\" stroke=\"none\">"
             "<g fill=\"#1f5fa8\" stroke=\"none\">")
  expect(plot_text MATCHES "${part}" MESSAGE "three-channel plot lacks '${part}'")
endforeach()
string(REGEX MATCHALL "<circle cx=" markers "${plot_text}")
list(LENGTH markers n)
expect(n EQUAL 768 MESSAGE "three-channel log plot: ${n} markers, expected 3 x 255 and three in the legend")
