# cmake -P script: installs the build, builds the examples against the installed tree (the
# C sample as strict C99: -std=c99 -pedantic -Werror), runs the C++ and the C sample each in
# a HOME of its own and compares their reports as whole files. Only what a run cannot
# share is masked: the DATE and TIME rows and each run's own date stamp.

include("${CMAKE_CURRENT_LIST_DIR}/../support/MaskedReport.cmake")
set(prefix "${WORK_DIR}/prefix")
set(examples_build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${WORK_DIR}")

function(run_step)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "sample comparison: FAILED at: ${ARGN}")
    endif()
endfunction()

run_step("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
run_step("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${examples_build}" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_C_FLAGS=-pedantic -Werror -Wall -Wextra")
run_step("${CMAKE_COMMAND}" --build "${examples_build}")

# Runs one sample and returns its report, normalised.
function(run_sample program out_var)
    set(home "${WORK_DIR}/home-${program}")
    file(MAKE_DIRECTORY "${home}")
    set(ENV{HOME} "${home}")
    unset(ENV{XDG_CONFIG_HOME})
    execute_process(COMMAND "${examples_build}/${program}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "sample comparison: FAILED: ${program} exited with ${result}: ${errors}")
    endif()
    string(REGEX REPLACE "^.*\n" "" report "${output}")
    if(NOT EXISTS "${report}")
        message(FATAL_ERROR "sample comparison: FAILED: ${program} names no report: ${output}")
    endif()
    testreport_masked_report("${report}" text)
    file(WRITE "${WORK_DIR}/${program}.html" "${text}")
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

run_sample(sample_suite cpp_report)
run_sample(c_sample c_report)
if(NOT cpp_report STREQUAL c_report)
    message(FATAL_ERROR "sample comparison: FAILED: the reports differ; compare "
        "${WORK_DIR}/sample_suite.html with ${WORK_DIR}/c_sample.html")
endif()
string(LENGTH "${c_report}" size)
message("sample comparison: the reports are equal (${size} bytes)")
