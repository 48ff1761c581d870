# The fence check refuses what it must: run over a small project whose
# floors hold the includes that climb, go round or name a floor above, it
# fails and names each of them, and only them.
#   cmake -DCHECK=<check_includes.cmake> -DFIXTURE=<folder> -P fence_refuses.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(text "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a project with refused includes:\n${text}")
endif()
set(expected
    "scanner/Bad.cpp: #include \"../builder/GrowingArray.h\": climbs"
    "base/Bad.cpp: #include \"../parser/Parser.h\": climbs"
    "base/Other.cpp: #include \"base/../builder/Conversions.h\": climbs"
    "builder/Up.cpp: #include \"parser/Parser.h\": parser/ is no floor below builder/"
    "include fence: 4 refused")
foreach(line IN LISTS expected)
  string(FIND "${text}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not say: ${line}\nIt said:\n${text}")
  endif()
endforeach()
foreach(fine "Good.cpp" "base/Fine.h")
  string(FIND "${text}" "${fine}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check refused a fine include (${fine}):\n${text}")
  endif()
endforeach()
