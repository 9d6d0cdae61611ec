# --format c: the header compiles as C, and its array holds the values that
# --format values prints.
include("${CMAKE_CURRENT_LIST_DIR}/tool_support.cmake")

set(settings --gclk 1024 --frame-fre 60 --refresh-fre 3840 --gamma 2.4)
run_tool(${settings} --format c --c-name panel_gamma -o panel_gamma.h)
expect(tool_status EQUAL 0 MESSAGE "--format c failed")
run_tool(${settings} --format values)
set(values "${tool_out}")

file(WRITE "${WORK_DIR}/print.c" [[
#include <stdio.h>
#include "panel_gamma.h"
int main(void) {
    for (size_t i = 0; i < sizeof panel_gamma / sizeof panel_gamma[0]; ++i)
        printf("%ld\n", (long)panel_gamma[i]);
    return 0;
}
]])
execute_process(
  COMMAND "${C_COMPILER}" -std=c99 -Wall -Wextra -Wpedantic -Werror -o print print.c
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status ERROR_VARIABLE err)
expect(status EQUAL 0 MESSAGE "the header does not compile: ${err}")
execute_process(COMMAND "${WORK_DIR}/print" RESULT_VARIABLE status OUTPUT_VARIABLE printed)
expect(status EQUAL 0 AND printed STREQUAL values
       MESSAGE "the array differs from --format values:\n${printed}")
