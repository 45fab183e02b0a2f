# cmake -P script: install, configure and build the consumer, run it.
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
    list(APPEND configure_args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
endif()
run_step("${CMAKE_COMMAND}" ${configure_args})
run_step("${CMAKE_COMMAND}" --build "${consumer_build}")

# The consumer runs against the installed libraries only.
find_program(consumer_program NAMES consumer consumer.exe PATHS "${consumer_build}" NO_DEFAULT_PATH REQUIRED)
if(EMULATOR)
    # Windows finds DLLs beside the program: the installed ones from the prefix's bin.
    file(GLOB dlls "${prefix}/bin/*.dll")
    file(COPY ${dlls} DESTINATION "${consumer_build}")
    set(ENV{WINEPATH} "${prefix}/bin")
endif()
set(ENV{HOME} "${home}")
unset(ENV{XDG_CONFIG_HOME})
execute_process(COMMAND ${EMULATOR} "${consumer_program}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "consumer: FAILED with exit code ${result}")
endif()
