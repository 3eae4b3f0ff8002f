# SPDX-License-Identifier: MIT
# Compiles SOURCE twice: against REFUSING_TREE, where it must fail for want of
# MISSING (the include that goes the wrong way) and of nothing else, and
# against TAKING_TREE, where it must compile. Run with cmake -P.
foreach(var COMPILER SOURCE REFUSING_TREE TAKING_TREE MISSING)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_planted_include.cmake: ${var} is not set")
  endif()
endforeach()

function(compile tree result_var output_var)
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${tree} ${SOURCE}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

compile(${REFUSING_TREE} refused output)
if(refused EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiled against ${REFUSING_TREE}: the include of ${MISSING} "
    "should have been refused")
endif()
string(FIND "${output}" "${MISSING}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${SOURCE} failed against ${REFUSING_TREE}, but not at ${MISSING}:\n${output}")
endif()
message(STATUS "refused as it should be:\n${output}")

compile(${TAKING_TREE} taken output)
if(NOT taken EQUAL 0)
  message(FATAL_ERROR "${SOURCE} did not compile against ${TAKING_TREE}:\n${output}")
endif()
message(STATUS "compiles against ${TAKING_TREE}")
