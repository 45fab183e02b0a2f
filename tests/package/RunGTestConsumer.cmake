# cmake -P script: installs the build, builds the GoogleTest consumers against the installed
# package, runs each with --testreport and checks the report it names.
set(prefix "${WORK_DIR}/prefix")
set(consumer_build "${WORK_DIR}/build")
set(home "${WORK_DIR}/home")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${home}")

function(run_step)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "consumer: FAILED at: ${ARGN}")
    endif()
endfunction()

run_step("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

set(configure_args -S "${SOURCE_DIR}" -B "${consumer_build}" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Release)
if(TOOLCHAIN_FILE)
    list(APPEND configure_args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}"
        "-DGTEST_SOURCE_DIR=${GTEST_SOURCE_DIR}")
endif()
run_step("${CMAKE_COMMAND}" ${configure_args})
run_step("${CMAKE_COMMAND}" --build "${consumer_build}")

if(EMULATOR)
    # Windows finds DLLs beside the program: the installed ones from the prefix's bin.
    file(GLOB dlls "${prefix}/bin/*.dll")
    file(COPY ${dlls} DESTINATION "${consumer_build}")
else()
    set(ENV{HOME} "${home}")
    unset(ENV{XDG_CONFIG_HOME})
endif()

set(failures 0)
foreach(program gtest_consumer gtest_main_consumer)
    find_program(path_${program} NAMES ${program} ${program}.exe PATHS "${consumer_build}"
        NO_DEFAULT_PATH REQUIRED)
    execute_process(COMMAND ${EMULATOR} "${path_${program}}" --testreport
        "--testreport_folder=package-${program}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    string(REPLACE "\r" "" output "${output}")
    message("${output}${errors}")
    string(REGEX MATCH "\\[ REPORT   \\] ([^\n]*)" line "${output}")
    set(report "${CMAKE_MATCH_1}")
    if(EMULATOR AND report)
        execute_process(COMMAND ${EMULATOR} winepath -u "${report}" OUTPUT_VARIABLE report
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT result EQUAL 0 OR NOT report OR NOT EXISTS "${report}")
        message("consumer: FAILED: ${program} exited with ${result}, report '${report}'")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()
    file(READ "${report}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    if(program STREQUAL "gtest_consumer")
        set(test Consumer.Passes)
    else()
        set(test MainConsumer.Passes)
    endif()
    foreach(expected
            "\t<DIV><STRONG>APPLICATION</STRONG>: ${program} (GoogleTest)<BR></DIV>\n"
            "\t<DIV><STRONG>NUMBER OF TESTS</STRONG>: 1<BR></DIV>\n"
            "\n<DIV id='test-header'><A  name='anchor_1'>${test}</A><DIV class='test-pass'>Passed</DIV></DIV>\n")
        string(FIND "${text}" "${expected}" at)
        if(at LESS 0)
            message("consumer: FAILED: ${report} lacks the line ${expected}")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
endforeach()
if(failures EQUAL 0)
    message("consumer: all checks passed")
endif()
