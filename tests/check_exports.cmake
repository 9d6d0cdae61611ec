# Fails unless LIBRARY's dynamic symbol table defines exactly the fifteen
# functions and the three thread-safe gclkgamma_ functions.
set(expected
  doubleFre getCorrectedDataSet getGrayLevelBit getRealGrayLevel get_ErrorInfo
  isGammaCorrectionOverFlag process reserve setFrameFre setGCLK setGammaDelta
  setGammaValue setRefreshFre set_GammaModel set_MergeBit
  gclkgamma_compute gclkgamma_error_text gclkgamma_settings_init)

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
    set(kind "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    # The version-script node ("A") is not a symbol of the library's own.
    if(NOT kind STREQUAL "A")
      list(APPEND found "${name}")
    endif()
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ\n expected: ${expected}\n found:    ${found}")
endif()
message(STATUS "exactly the fifteen functions and the three gclkgamma_ functions are exported")
