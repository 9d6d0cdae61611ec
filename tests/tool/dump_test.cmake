# --dump DIR: the diagnostic snapshot of the settings, through the library's
# dump writer: CR LF lines, the nine fields, the four tables without their
# last entries.
include("${CMAKE_CURRENT_LIST_DIR}/tool_support.cmake")

set(main_job --gclk 130 --frame-fre 60 --refresh-fre 960 --gamma 2.2)
file(MAKE_DIRECTORY "${WORK_DIR}/snapshots")
run_tool(${main_job} --delta -3 --dump snapshots)
# Delta -3 takes code 1 below 0: the warnings, and the snapshot all the same.
expect(tool_status EQUAL 0 AND tool_out STREQUAL empty
       AND tool_err MATCHES "^gclkgamma: warning: 2 result entries lie outside 0..65535[^\n]*\ngclkgamma: warning: the result table falls 1 time[^\n]*\n$"
       MESSAGE "--dump snapshots failed")
file(READ "${WORK_DIR}/snapshots/test.gamma" dump HEX)
string(REGEX MATCHALL "0d0a" crlf "${dump}")
list(LENGTH crlf lines)
# 13 lines plus 255 entry lines for each of the four 256-entry tables.
expect(lines EQUAL 1033 MESSAGE "test.gamma has ${lines} CR LF lines, expected 1033")
set(start "  \"m_GrayLevelBit\": 12,\r\n  \"m_RealGrayLevel\": 2079,\r\n  \"m_GCLK\": 130,\r\n")
string(APPEND start "  \"m_FrameFre\": 60,\r\n  \"m_RefreshFre\": 960,\r\n  \"m_GammaValue\": 2.2,\r\n")
string(APPEND start "  \"m_GammaModel\": 1,\r\n  \"m_MergeBit\": 0,\r\n  \"m_GammaDelta\": -3,\r\n")
string(APPEND start "................................ m_gamma_Standard....................... \r\n    0,\r\n")
# In hexadecimal, since file(READ) as text would drop the carriage returns.
string(HEX "${start}" start_hex)
string(LENGTH "${start_hex}" start_length)
string(SUBSTRING "${dump}" 0 ${start_length} head_hex)
expect(head_hex STREQUAL start_hex MESSAGE "unexpected start of test.gamma:\n${head_hex}")

# Without the table on stdout unless asked for; with it when asked.
run_tool(${main_job} --dump snapshots --format values)
expect(tool_status EQUAL 0 AND tool_out MATCHES "^0\n16\n32\n" MESSAGE "--dump with --format values")

# A directory that is not there.
run_tool(${main_job} --dump no-such-dir)
expect(tool_status EQUAL 1
       AND tool_err MATCHES "^gclkgamma: cannot write the diagnostic dump: no-such-dir: No such file or directory\n$"
       MESSAGE "--dump into a missing directory")
