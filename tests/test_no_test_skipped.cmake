# SPDX-License-Identifier: GPL-3.0-or-later
# cmake/no_test_skipped.cmake, the check that fails a run in which a test did not run, against the
# reports of real ctest runs: a project of tiny tests in a scratch folder, run with every way a test
# can end. It must pass a report where every test ran (one failed test included: ctest's own exit
# status reports that), and fail one with a test skipped by its return code, one with a disabled
# test, one with no test, and a missing report. And ctest --no-tests=error fails on no tests.
#     cmake -DCHECK=<cmake/no_test_skipped.cmake> -DSCRATCH=<folder> -P test_no_test_skipped.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/src")
file(WRITE "${SCRATCH}/src/CMakeLists.txt" [=[
cmake_minimum_required(VERSION 3.25)
project(tiny NONE)
enable_testing()
add_test(NAME runs COMMAND ${CMAKE_COMMAND} -E true)
add_test(NAME fails COMMAND ${CMAKE_COMMAND} -E false)
add_test(NAME skips COMMAND ${CMAKE_COMMAND} -E echo "SKIP: <no tool> & \"no luck\"")
set_tests_properties(skips PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP:")
add_test(NAME skips_by_status COMMAND sh -c "exit 77")
set_tests_properties(skips_by_status PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME disabled COMMAND ${CMAKE_COMMAND} -E true)
set_tests_properties(disabled PROPERTIES DISABLED TRUE)
]=])
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SCRATCH}/src" -B "${SCRATCH}/build"
    RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the scratch project did not configure")
endif()

# check(<expected: pass|fail> <what> <ctest arguments...>): runs ctest with a JUnit report, then the
# check on that report.
function(check expected what)
    file(REMOVE "${SCRATCH}/build/report.xml")
    execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir "${SCRATCH}/build"
        --output-junit report.xml ${ARGN} OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND ${CMAKE_COMMAND} -DJUNIT=${SCRATCH}/build/report.xml -P "${CHECK}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(expected STREQUAL "pass" AND NOT status EQUAL 0)
        message(FATAL_ERROR "the check failed ${what}:\n${out}${err}")
    elseif(expected STREQUAL "fail" AND status EQUAL 0)
        message(FATAL_ERROR "the check passed ${what}:\n${out}${err}")
    endif()
    if(expected STREQUAL "pass")
        message(STATUS "passes ${what}")
    else()
        message(STATUS "fails ${what}")
    endif()
endfunction()

check(pass "a run in which every test ran" -R "^(runs|fails)$")
check(fail "a run with a test skipped by its output" -R "^(runs|skips)$")
check(fail "a run with a test skipped by its exit status" -R "^(runs|skips_by_status)$")
check(fail "a run with a disabled test" -R "^(runs|disabled)$")
check(fail "a run of no test" -R "^none$")

execute_process(COMMAND ${CMAKE_COMMAND} -DJUNIT=${SCRATCH}/no-report.xml -P "${CHECK}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(status EQUAL 0)
    message(FATAL_ERROR "the check passed without a report")
endif()
message(STATUS "fails without a report")

# Every run of the tests passes --no-tests=error, so that a build that registered no test fails
# instead of passing with none: ctest must then fail on a folder without tests.
file(MAKE_DIRECTORY "${SCRATCH}/empty")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir "${SCRATCH}/empty" --no-tests=error
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT "${out}${err}" MATCHES "No tests were found")
    message(FATAL_ERROR "ctest --no-tests=error did not fail on a folder without tests:\n${out}${err}")
endif()
message(STATUS "ctest --no-tests=error fails on a folder without tests")
file(REMOVE_RECURSE "${SCRATCH}")
