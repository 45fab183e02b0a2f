# cmake -P script: builds an application against the library the way a user would, runs it,
# and prints "consumer: all checks passed" or fails with "consumer: FAILED ...". KIND says
# which way:
#   package       install, then find_package in SOURCE_DIR (the C++14 consumer)
#   pkgconfig     install, move the installed tree, compile SOURCE_DIR/consumer.cpp with the
#                 flags that pkg-config gives for testreport.pc
#   subdirectory  SOURCE_DIR adds this repository (REPO_DIR) with add_subdirectory; nothing
#                 is installed, and the library must leave build type and install rules alone
#   readme        install, then build the application whose main.cpp and CMakeLists.txt
#                 are taken from REPO_DIR/README.md; it must print "Report: <path>"
set(prefix "${WORK_DIR}/prefix")
set(consumer_build "${WORK_DIR}/build")
set(home "${WORK_DIR}/home")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${home}")
if(NOT KIND)
    set(KIND package)
endif()
set(jobs "$ENV{TESTREPORT_JOBS}")
if(NOT jobs)
    set(jobs 2)
endif()

function(fail)
    string(JOIN " " text ${ARGN})
    message(FATAL_ERROR "consumer: FAILED: ${text}")
endfunction()

function(run_step)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        fail("at:" ${ARGN})
    endif()
endfunction()

function(install_library)
    run_step("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
endfunction()

# Configures and builds `source` into the consumer build folder with the test's toolchain.
function(build_project source)
    set(args -S "${source}" -B "${consumer_build}" -G "${GENERATOR}" ${ARGN})
    if(TOOLCHAIN_FILE)
        list(APPEND args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
    endif()
    run_step("${CMAKE_COMMAND}" ${args})
    run_step("${CMAKE_COMMAND}" --build "${consumer_build}" -j "${jobs}")
endfunction()

# Writes the fenced block that follows the line "`name`:" in the README to `destination`.
function(extract_readme_file readme name destination)
    string(FIND "${readme}" "\n`${name}`:\n" label)
    if(label EQUAL -1)
        fail("README.md has no block labelled `${name}`:")
    endif()
    string(SUBSTRING "${readme}" ${label} -1 rest)
    string(FIND "${rest}" "\n```" open)
    math(EXPR open "${open} + 4")
    string(SUBSTRING "${rest}" ${open} -1 rest) # the fence's language and its line end
    string(FIND "${rest}" "\n" open_end)
    math(EXPR open_end "${open_end} + 1")
    string(SUBSTRING "${rest}" ${open_end} -1 rest)
    string(FIND "${rest}" "\n```" close)
    if(close EQUAL -1)
        fail("README.md: the block of `${name}` is not closed")
    endif()
    math(EXPR close "${close} + 1")
    string(SUBSTRING "${rest}" 0 ${close} text)
    file(WRITE "${destination}" "${text}")
endfunction()

# Runs the built program with HOME in the work folder; its output lands in `output_var`.
# Further arguments go to the program, which runs in the consumer build folder. The exit
# status must be EXPECTED_STATUS when the caller sets it, else 0.
function(run_program program output_var)
    if(NOT DEFINED EXPECTED_STATUS)
        set(EXPECTED_STATUS 0)
    endif()
    if(EMULATOR)
        set(ENV{WINEPATH} "${prefix}/bin")
    endif()
    set(ENV{HOME} "${home}")
    unset(ENV{XDG_CONFIG_HOME})
    execute_process(COMMAND ${EMULATOR} "${program}" ${ARGN}
        WORKING_DIRECTORY "${consumer_build}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    message("${output}${errors}")
    if(NOT result EQUAL EXPECTED_STATUS)
        fail("${program} exited with ${result}, not ${EXPECTED_STATUS}")
    endif()
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# consumer.cpp compares the fragment with the golden fragment head, copied beside it so
# that a relative name serves every platform.
function(run_consumer program)
    file(COPY "${REPO_DIR}/tests/golden/fragment-head.html" DESTINATION "${consumer_build}")
    run_program("${program}" output fragment-head.html)
endfunction()

function(find_built_program name output_var)
    find_program(program NAMES ${name} ${name}.exe
        PATHS "${consumer_build}" "${consumer_build}/bin" NO_DEFAULT_PATH NO_CACHE)
    if(NOT program)
        fail("no program ${name} in ${consumer_build}")
    endif()
    set(${output_var} "${program}" PARENT_SCOPE)
endfunction()

if(KIND STREQUAL "package")
    install_library()
    build_project("${SOURCE_DIR}" "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Release)
    find_built_program(consumer program)
    if(EMULATOR)
        # Windows finds DLLs beside the program: the installed ones from the prefix's bin.
        file(GLOB dlls "${prefix}/bin/*.dll")
        file(COPY ${dlls} DESTINATION "${consumer_build}")
    endif()
    run_consumer("${program}")

elseif(KIND STREQUAL "pkgconfig")
    install_library()
    # Moved after installing: only a relocatable testreport.pc still finds the files.
    set(moved "${WORK_DIR}/moved")
    file(RENAME "${prefix}" "${moved}")
    set(prefix "${moved}")
    file(GLOB_RECURSE pc_files "${prefix}/*/testreport.pc")
    list(LENGTH pc_files pc_count)
    if(NOT pc_count EQUAL 1)
        fail("expected one testreport.pc under ${prefix}, found: ${pc_files}")
    endif()
    get_filename_component(pc_dir "${pc_files}" DIRECTORY)
    find_program(pkg_config NAMES pkg-config pkgconf REQUIRED)
    set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
    unset(ENV{PKG_CONFIG_SYSROOT_DIR})
    execute_process(COMMAND "${pkg_config}" --cflags --libs testreport
        RESULT_VARIABLE result OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND "${pkg_config}" --variable=libdir testreport
        OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0 OR NOT EXISTS "${libdir}")
        fail("pkg-config testreport gave '${flags}', libdir '${libdir}'")
    endif()
    message("pkg-config --cflags --libs testreport: ${flags}")
    separate_arguments(flags UNIX_COMMAND "${flags}")
    file(MAKE_DIRECTORY "${consumer_build}")
    set(program "${consumer_build}/consumer")
    run_step("${CXX_COMPILER}" -std=c++17 "${SOURCE_DIR}/consumer.cpp" ${flags} -o "${program}")
    set(ENV{LD_LIBRARY_PATH} "${libdir}")
    run_consumer("${program}")

elseif(KIND STREQUAL "subdirectory")
    build_project("${SOURCE_DIR}" "-DTESTREPORT_SOURCE_DIR=${REPO_DIR}")
    file(STRINGS "${consumer_build}/CMakeCache.txt" build_type REGEX "^CMAKE_BUILD_TYPE:")
    if(NOT build_type MATCHES "^CMAKE_BUILD_TYPE:[A-Z]*=$")
        fail("the library set the enclosing project's build type: ${build_type}")
    endif()
    run_step("${CMAKE_COMMAND}" --install "${consumer_build}" --prefix "${prefix}")
    file(GLOB_RECURSE installed "${prefix}/*")
    if(installed)
        fail("the library installed files into the enclosing project: ${installed}")
    endif()
    find_built_program(consumer program)
    run_consumer("${program}")

elseif(KIND STREQUAL "readme")
    install_library()
    file(READ "${REPO_DIR}/README.md" readme)
    set(app "${WORK_DIR}/hub_tests")
    extract_readme_file("${readme}" main.cpp "${app}/main.cpp")
    extract_readme_file("${readme}" CMakeLists.txt "${app}/CMakeLists.txt")
    build_project("${app}" "-DCMAKE_PREFIX_PATH=${prefix}")
    find_built_program(hub_tests program)
    # Its "Port voltages" fails, and its exit status follows the suite's result.
    set(EXPECTED_STATUS 1)
    run_program("${program}" output)
    unset(EXPECTED_STATUS)
    if(NOT output MATCHES "^Report: ([^\n]+\\.html)\n$")
        fail("the README application printed '${output}', not one line 'Report: <path>.html'")
    endif()
    set(report "${CMAKE_MATCH_1}")
    if(NOT EXISTS "${report}" OR NOT report MATCHES "^${home}/Documents/")
        fail("no report at ${report} under ${home}/Documents")
    endif()
    file(READ "${report}" report_text)
    if(NOT report_text MATCHES "<STRONG>OPERATING SYSTEM</STRONG>: [^<]")
        fail("the report's OPERATING SYSTEM row is empty")
    endif()
    # The device rows that main.cpp sets show in the head.
    string(REGEX MATCH "suite\\.DUTInfoTID\\(\"([^\"]*)\"\\)" tid_call "${readme}")
    if(tid_call AND NOT report_text MATCHES "<STRONG>TEST ID NUMBER \\(TID\\)</STRONG>: ${CMAKE_MATCH_1}<")
        fail("the report has no TEST ID NUMBER (TID) row with ${CMAKE_MATCH_1}")
    endif()
    message("consumer: all checks passed")

else()
    fail("unknown KIND ${KIND}")
endif()
