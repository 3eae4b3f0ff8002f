# SPDX-License-Identifier: MIT
# Plants a fault in a copy of the project and shows the build refusing it
# with the rule it breaks. Run with cmake -P:
#
#   SOURCE_DIR  the project
#   WORK        a scratch folder (emptied first)
#   COMPILER    the C++ compiler the copy is configured with
#   PLANT       a file of tests/layers/
#   INTO        where it goes in the copy, from its top
#   HOW         prepend, append (to the file INTO) or add (as the file INTO)
#   BUILD       the target to build, which must fail twice in a row (the
#               second time too: a refused object must not be left behind);
#               empty: the configure step must fail
#   TESTS       ON to configure the copy with its unit tests
#   EXPECT      what the failure must print
foreach(var SOURCE_DIR WORK COMPILER PLANT INTO HOW TESTS EXPECT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_planted_fault.cmake: ${var} is not set")
  endif()
endforeach()

set(tree ${WORK}/tree)
set(build ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${tree})
set(copied ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/cmake ${SOURCE_DIR}/src)
if(TESTS)
  list(APPEND copied ${SOURCE_DIR}/tests)
endif()
file(COPY ${copied} DESTINATION ${tree})

file(READ ${PLANT} planted)
set(target_file ${tree}/${INTO})
if(HOW STREQUAL "add")
  if(EXISTS ${target_file})
    message(FATAL_ERROR "${INTO} is in the project already: plant a file of its own")
  endif()
  get_filename_component(folder ${target_file} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(WRITE ${target_file} "${planted}")
else()
  file(READ ${target_file} original)
  if(HOW STREQUAL "prepend")
    file(WRITE ${target_file} "${planted}${original}")
  elseif(HOW STREQUAL "append")
    file(WRITE ${target_file} "${original}${planted}")
  else()
    message(FATAL_ERROR "check_planted_fault.cmake: HOW is prepend, append or add, not ${HOW}")
  endif()
endif()

# The failure must tell the rule; the compiler's "No such file" is not enough.
function(expect_refusal what result output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${what} passed with ${PLANT} planted in ${INTO}:\n${output}")
  endif()
  string(FIND "${output}" "${EXPECT}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what} failed, but without telling the rule (${EXPECT}):\n${output}")
  endif()
  message(STATUS "${what} refused ${INTO} as it should:\n${output}")
endfunction()

# The copy is configured through a link to it, as a checkout reached by a
# link would be: the check must hold on the paths the links resolve to.
file(CREATE_LINK ${tree} ${WORK}/linked SYMBOLIC)
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${WORK}/linked -B ${build} -G "Unix Makefiles"
    -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_BUILD_TYPE=Debug -DDACFG_TESTS=${TESTS}
    -DDACFG_E2E=OFF
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT BUILD)
  expect_refusal("the configure step" "${result}" "${output}")
  return()
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the copy with ${PLANT} planted did not configure:\n${output}")
endif()
foreach(round first second)
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${build} --target ${BUILD}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  expect_refusal("the ${round} build of ${BUILD}" "${result}" "${output}")
endforeach()
