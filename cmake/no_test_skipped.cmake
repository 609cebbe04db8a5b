# SPDX-License-Identifier: GPL-3.0-or-later
# Fails unless the JUnit report that ctest wrote (--output-junit) names at least one test and every
# test in it ran: a test skipped (SKIP_RETURN_CODE, SKIP_REGULAR_EXPRESSION), disabled or not run
# counts as a failure here, so that a run never passes on checks that did not happen.
#     cmake -DJUNIT=<report.xml> -P cmake/no_test_skipped.cmake
if(NOT DEFINED JUNIT OR NOT EXISTS "${JUNIT}")
    message(FATAL_ERROR "No JUnit report from ctest at '${JUNIT}'")
endif()
file(READ "${JUNIT}" report)
string(REGEX MATCHALL "<testcase name=\"[^\"]*\"[^>]* status=\"[^\"]*\"" cases "${report}")
list(LENGTH cases count)
if(count EQUAL 0)
    message(FATAL_ERROR "${JUNIT} names no test")
endif()
set(not_run "")
foreach(case IN LISTS cases)
    string(REGEX REPLACE "^<testcase name=\"([^\"]*)\".* status=\"([^\"]*)\"$" "\\1;\\2" fields
        "${case}")
    list(GET fields 0 name)
    list(GET fields 1 status)
    if(NOT status STREQUAL "run" AND NOT status STREQUAL "fail")
        list(APPEND not_run "${name} (${status})")
    endif()
endforeach()
if(not_run)
    list(JOIN not_run ", " shown)
    message(FATAL_ERROR "Tests that did not run: ${shown}. A test that cannot run here is not "
                        "to be registered here (tests/CMakeLists.txt says where each runs).")
endif()
message(STATUS "${count} tests in ${JUNIT}, every one of them run")
