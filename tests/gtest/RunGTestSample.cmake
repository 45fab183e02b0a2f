# cmake -P script: runs the GoogleTest sample as a user would and checks what it leaves.
#   -DCASE=golden|threadsafe|repeat|shard|list|empty|failure|required|skips|ctest|crash
#   -DSAMPLE=<program> -DEMULATOR=<runner, empty natively> -DWORK_DIR=<scratch folder>
#   -DSOURCE_DIR=<repository> -DGOLDEN=<expected report>
#   crash only: -DRECOVER=<testreport-recover> -DRECOVERED_GOLDEN=<expected recovered report>
#   skips only: -DSKIPPING=<the skipping program> -DPYTHON=<python3>
#   ctest only (native): -DCTEST=<ctest> -DGENERATOR=<CMake generator>
# The whole report is compared with the golden file after the run's own values (date
# stamp, DATE, TIME, WORKSTATION, OPERATOR, OPERATING SYSTEM, the recovery time of the
# item and the RECOVERED row, source paths) are replaced by placeholders; a difference is
# printed as a unified diff. With TESTREPORT_UPDATE_GOLDEN set in the environment the
# golden files are rewritten instead.
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# Natively the Documents folder is below a HOME of our own; Wine keeps the one of its
# prefix, so each case writes into a folder of its own name.
if(NOT EMULATOR)
    file(MAKE_DIRECTORY "${WORK_DIR}/home")
    set(ENV{HOME} "${WORK_DIR}/home")
    unset(ENV{XDG_CONFIG_HOME})
endif()
unset(ENV{TESTREPORT})
unset(ENV{TESTREPORT_NAME})
unset(ENV{TESTREPORT_PATH})
unset(ENV{TESTREPORT_FOLDER})
unset(ENV{TESTREPORT_JUNIT})
unset(ENV{TESTREPORT_REQUIRED})
unset(ENV{ZK_JUNIT_REPORT})
unset(ENV{GTEST_TOTAL_SHARDS})
unset(ENV{GTEST_SHARD_INDEX})
unset(ENV{ZK_SHOW_EXTENDED_SUMMARY})
set(folder "gtest-${CASE}")
# Wine links the Documents folder of its prefix to its home, which the emulator keeps in
# its --wine-root: a case starts without the reports an earlier run of it left there (in
# its folder, or one of the folders "<folder>-N" of a case that runs several programs).
foreach(argument IN LISTS EMULATOR)
    if(argument MATCHES "^--wine-root=(.+)$")
        set(reports "${CMAKE_MATCH_1}/home/Ombrel Test Suite/ZK Reports")
        file(GLOB numbered LIST_DIRECTORIES true "${reports}/${folder}-*")
        file(REMOVE_RECURSE "${reports}/${folder}" ${numbered})
    endif()
endforeach()

function(fail text)
    message(FATAL_ERROR "gtest ${CASE}: FAILED: ${text}")
endfunction()

# Runs the sample; sets run_result, run_output (CR LF turned into LF), run_errors and
# run_reports (the paths of the "[ REPORT   ]" lines, as host paths).
function(run_sample)
    execute_process(COMMAND ${EMULATOR} "${SAMPLE}" ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    string(REPLACE "\r" "" output "${output}")
    string(REPLACE "\r" "" errors "${errors}")
    string(REGEX MATCHALL "\\[ REPORT   \\] [^\n]*" lines "${output}")
    set(reports "")
    foreach(line IN LISTS lines)
        string(SUBSTRING "${line}" 13 -1 path)
        if(EMULATOR)
            execute_process(COMMAND ${EMULATOR} winepath -u "${path}" OUTPUT_VARIABLE path
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        endif()
        list(APPEND reports "${path}")
    endforeach()
    foreach(name result output errors reports)
        set(run_${name} "${${name}}" PARENT_SCOPE)
    endforeach()
endfunction()

# The report with the values of this run replaced by placeholders.
function(read_masked path out)
    file(READ "${path}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    # The style sheet has a golden file of its own.
    file(READ "${SOURCE_DIR}/tests/golden/report-style-sheet.html" sheet)
    string(REPLACE "\r\n" "\n" sheet "${sheet}")
    string(REPLACE "${sheet}" "@STYLE_SHEET@\n" text "${text}")
    string(REGEX REPLACE "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]-[0-9][0-9]-[0-9][0-9]"
        "@DATE_STAMP@" text "${text}")
    string(REGEX MATCH "<STRONG>OPERATING SYSTEM</STRONG>: ([^<]*)<BR>" unused "${text}")
    set(os "${CMAKE_MATCH_1}")
    if(NOT unused)
        # A fragment has no summary.
    elseif(EMULATOR)
        if(NOT os MATCHES "^Windows [0-9]+\\.[0-9]+ \\(build [0-9]+, x64\\)$")
            fail("OPERATING SYSTEM row '${os}' is not the Windows text")
        endif()
    else()
        foreach(option s r m)
            execute_process(COMMAND uname -${option} OUTPUT_VARIABLE uname_${option}
                OUTPUT_STRIP_TRAILING_WHITESPACE)
        endforeach()
        if(NOT os STREQUAL "${uname_s} ${uname_r} (${uname_m})")
            fail("OPERATING SYSTEM row '${os}' is not uname's '${uname_s} ${uname_r} (${uname_m})'")
        endif()
    endif()
    foreach(row WORKSTATION DATE TIME OPERATOR "OPERATING SYSTEM" RECOVERED)
        string(REPLACE " " "_" placeholder "${row}")
        string(REGEX REPLACE "<STRONG>${row}</STRONG>: [^<]*<BR>"
            "<STRONG>${row}</STRONG>: @${placeholder}@<BR>" text "${text}")
    endforeach()
    string(REGEX REPLACE "<META name='Recovered' content='[^']*' />"
        "<META name='Recovered' content='@RECOVERED@' />" text "${text}")
    string(REPLACE "${SOURCE_DIR}/" "@SOURCE_DIR@/" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect_golden path golden)
    read_masked("${path}" actual)
    if(DEFINED ENV{TESTREPORT_UPDATE_GOLDEN})
        file(WRITE "${golden}" "${actual}")
        return()
    endif()
    get_filename_component(name "${golden}" NAME)
    file(WRITE "${WORK_DIR}/${name}" "${actual}")
    execute_process(COMMAND diff -u "${golden}" "${WORK_DIR}/${name}"
        RESULT_VARIABLE different OUTPUT_VARIABLE diff)
    if(different)
        message("${diff}")
        fail("${path} differs from ${golden} (diff above)")
    endif()
endfunction()

function(expect_reports count)
    list(LENGTH run_reports found)
    if(NOT found EQUAL count)
        fail("${found} report lines instead of ${count}:\n${run_output}${run_errors}")
    endif()
    foreach(path IN LISTS run_reports)
        if(NOT EXISTS "${path}")
            fail("the report ${path} is missing")
        endif()
    endforeach()
    # Below the sub-path there are the reports and nothing else: no temporary folder left
    # behind, no log of a death test's child, no second report of one iteration.
    if(count GREATER 0)
        list(GET run_reports 0 first)
        get_filename_component(directory "${first}" DIRECTORY)
        get_filename_component(subpath "${directory}" DIRECTORY)
        file(GLOB_RECURSE files LIST_DIRECTORIES false "${subpath}/*")
        file(GLOB_RECURSE entries LIST_DIRECTORIES true "${subpath}/*/*")
        list(SORT files)
        set(expected ${run_reports})
        list(SORT expected)
        if(NOT files STREQUAL expected OR NOT entries STREQUAL expected)
            string(REPLACE ";" "\n" listing "${entries}")
            fail("${subpath} holds more than the reports:\n${listing}")
        endif()
    endif()
endfunction()

function(expect_result expected)
    if(NOT run_result STREQUAL expected)
        fail("exit code ${run_result} instead of ${expected}:\n${run_output}${run_errors}")
    endif()
endfunction()

function(expect_row path row value)
    file(READ "${path}" text)
    string(FIND "${text}" "<STRONG>${row}</STRONG>: ${value}<BR>" at)
    if(at LESS 0)
        fail("${path} has no ${row} row '${value}'")
    endif()
endfunction()

function(expect_file_name path prefix)
    get_filename_component(name "${path}" NAME)
    string(FIND "${name}" "${prefix} - " at)
    if(NOT at EQUAL 0)
        fail("report file '${name}' does not start with '${prefix} - '")
    endif()
endfunction()

if(CASE STREQUAL "golden" OR CASE STREQUAL "threadsafe")
    # The death test's child runs the listener too: in either death-test style it must
    # write nothing, neither into the parent's records nor a log of its own.
    set(style fast)
    if(CASE STREQUAL "threadsafe")
        set(style threadsafe)
    endif()
    run_sample(--testreport "--testreport_folder=${folder}" "--gtest_death_test_style=${style}")
    expect_result(1)
    expect_reports(1)
    expect_golden("${run_reports}" "${GOLDEN}")
elseif(CASE STREQUAL "repeat")
    # Iterations of one second get names of their own: one report each.
    set(filter "Hub.PowersOn:Buffer/*")
    run_sample(--testreport "--testreport_folder=${folder}" --gtest_repeat=2
        "--gtest_filter=${filter}")
    expect_result(0)
    expect_reports(2)
    list(GET run_reports 0 first)
    list(GET run_reports 1 second)
    # The filter tells the report apart, its file name sanitized.
    expect_file_name("${first}" "gtest_sample (Hub.PowersOn-Buffer--)")
    expect_file_name("${second}" "gtest_sample (Hub.PowersOn-Buffer--) #2")
    foreach(path "${first}" "${second}")
        expect_row("${path}" "TEST SUITE" "gtest_sample (${filter})")
        expect_row("${path}" "NUMBER OF TESTS" "3")
        expect_row("${path}" "RESULT" "passed")
    endforeach()
elseif(CASE STREQUAL "shard")
    set(ENV{GTEST_TOTAL_SHARDS} 2)
    set(ENV{GTEST_SHARD_INDEX} 1)
    run_sample(--testreport "--testreport_folder=${folder}" "--gtest_filter=Hub.PowersOn:Buffer/*")
    expect_result(0)
    expect_reports(1)
    expect_file_name("${run_reports}" "gtest_sample (Hub.PowersOn-Buffer--) (shard 2 of 2)")
    string(REGEX MATCHALL "\\[ RUN      \\]" runs "${run_output}")
    list(LENGTH runs count)
    if(count EQUAL 0 OR count EQUAL 3)
        fail("the shard ran ${count} of the 3 tests")
    endif()
    expect_row("${run_reports}" "NUMBER OF TESTS" "${count}")
elseif(CASE STREQUAL "list")
    run_sample(--testreport "--testreport_folder=${folder}" --gtest_list_tests)
    expect_result(0)
    expect_reports(0)
    string(FIND "${run_output}" "  PowersOn" listed)
    if(listed LESS 0)
        fail("no test list:\n${run_output}")
    endif()
    if(NOT EMULATOR AND EXISTS "${WORK_DIR}/home/Documents")
        fail("listing the tests created a log folder")
    endif()
elseif(CASE STREQUAL "empty")
    run_sample(--testreport "--testreport_folder=${folder}" --gtest_filter=NoSuchTest)
    expect_result(0)
    expect_reports(1)
    expect_row("${run_reports}" "NUMBER OF TESTS" "0")
    expect_row("${run_reports}" "RESULT" "passed")
elseif(CASE STREQUAL "failure")
    # A report that cannot be written costs one line on stderr and nothing else.
    run_sample(--gtest_filter=Hub.*)
    set(plain_result "${run_result}")
    if(EMULATOR)
        # A rooted sub-path below a plain file: the log directory cannot be created.
        execute_process(COMMAND ${EMULATOR} winepath -w "${SAMPLE}" OUTPUT_VARIABLE sample_path
            OUTPUT_STRIP_TRAILING_WHITESPACE)
        run_sample(--testreport "--testreport_path=${sample_path}\\GoogleTest" --gtest_filter=Hub.*)
    else()
        # HOME is a plain file: there is no Documents folder to write to.
        file(WRITE "${WORK_DIR}/home-file" "")
        set(ENV{HOME} "${WORK_DIR}/home-file")
        run_sample(--testreport --gtest_filter=Hub.*)
    endif()
    expect_result("${plain_result}")
    expect_reports(0)
    string(REGEX MATCHALL "[^\n]*\n" lines "${run_errors}")
    list(LENGTH lines count)
    if(NOT count EQUAL 1 OR NOT run_errors MATCHES "^testreport: no report for this run: [^\n]+\n$")
        fail("stderr is not one line of the listener:\n${run_errors}")
    endif()
    string(FIND "${run_output}" "[  FAILED  ] Hub.ReadsFirmware" reported)
    if(reported LESS 0)
        fail("GoogleTest's own output is incomplete:\n${run_output}")
    endif()
elseif(CASE STREQUAL "required")
    # Off by default, the exit code is GoogleTest's whatever happens to the report; asked
    # for, a missing report or JUnit file makes it 1 and says so in one more line.
    # Each case: what | TESTREPORT_REQUIRED (- unset) | flags | what cannot be written
    # (none, report, junit) | exit code | the stderr lines' kinds.
    set(cases
        "not asked for|-|-|report|0|report"
        "the flag|-|--testreport_required|report|1|report,required"
        "the environment|1|-|report|1|report,required"
        "the flag wins over the environment|1|--testreport_required=0|report|0|report"
        "asked for, everything written|-|--testreport_required|none|0|"
        "asked for, the JUnit file cannot be written|-|--testreport_required|junit|1|junit,required"
        "not asked for, the JUnit file cannot be written|0|-|junit|0|junit")
    set(line_report "testreport: no report for this run: [^\n]+")
    set(line_junit "testreport: no JUnit file for this run: [^\n]+")
    set(line_required "testreport: the report is required and was not written: exit code 1")
    file(WRITE "${WORK_DIR}/plain-file" "")
    set(blocked "${WORK_DIR}/plain-file")
    if(EMULATOR)
        execute_process(COMMAND ${EMULATOR} winepath -w "${blocked}" OUTPUT_VARIABLE blocked
            OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    foreach(entry IN LISTS cases)
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 what)
        list(GET fields 1 environment)
        list(GET fields 2 flags)
        list(GET fields 3 broken)
        list(GET fields 4 expected_result)
        list(GET fields 5 kinds)
        set(arguments --testreport "--testreport_folder=${folder}" --gtest_filter=Hub.PowersOn)
        if(NOT flags STREQUAL "-")
            list(APPEND arguments "${flags}")
        endif()
        if(environment STREQUAL "-")
            unset(ENV{TESTREPORT_REQUIRED})
        else()
            set(ENV{TESTREPORT_REQUIRED} "${environment}")
        endif()
        if(broken STREQUAL "report")
            # A sub-path below a plain file: the log directory cannot be created.
            list(APPEND arguments "--testreport_path=${blocked}/GoogleTest")
        elseif(broken STREQUAL "junit")
            list(APPEND arguments "--testreport_junit=${blocked}/junit.xml")
        endif()
        run_sample(${arguments})
        set(expected "")
        string(REPLACE "," ";" kinds "${kinds}")
        foreach(kind IN LISTS kinds)
            string(APPEND expected "${line_${kind}}\n")
        endforeach()
        if(NOT run_result STREQUAL expected_result OR NOT run_errors MATCHES "^${expected}$")
            fail("${what}: exit code ${run_result} instead of ${expected_result}, stderr:\n${run_errors}")
        endif()
        string(FIND "${run_output}" "[  PASSED  ] 1 test." complete)
        if(complete LESS 0)
            fail("${what}: GoogleTest's own output is incomplete:\n${run_output}")
        endif()
    endforeach()
    unset(ENV{TESTREPORT_REQUIRED})
elseif(CASE STREQUAL "skips")
    # Per test the verdict, the JUnit identity and time, and the skipped counts of the
    # report and the JUnit file are GoogleTest's own XML's: for the program that skips in
    # every way and for the sample.
    set(index 0)
    foreach(program "${SKIPPING}" "${SAMPLE}")
        math(EXPR index "${index} + 1")
        set(gtest_xml "${WORK_DIR}/gtest-${index}.xml")
        set(junit_xml "${WORK_DIR}/junit-${index}.xml")
        set(gtest_argument "${gtest_xml}")
        set(junit_argument "${junit_xml}")
        if(EMULATOR)
            foreach(name gtest junit)
                execute_process(COMMAND ${EMULATOR} winepath -w "${${name}_xml}"
                    OUTPUT_VARIABLE ${name}_argument OUTPUT_STRIP_TRAILING_WHITESPACE)
            endforeach()
        endif()
        set(SAMPLE "${program}")
        run_sample(--testreport "--testreport_folder=${folder}-${index}"
            "--testreport_junit=${junit_argument}" "--gtest_output=xml:${gtest_argument}")
        expect_result(1)
        expect_reports(1)
        execute_process(COMMAND "${PYTHON}" "${SOURCE_DIR}/tests/gtest/compare_with_gtest_xml.py"
            "${gtest_xml}" "${run_reports}" "${junit_xml}"
            RESULT_VARIABLE different OUTPUT_VARIABLE comparison ERROR_VARIABLE errors)
        if(different)
            fail("${program}: the report and the JUnit file differ from GoogleTest's XML:\n${comparison}${errors}")
        endif()
    endforeach()
elseif(CASE STREQUAL "ctest")
    # A project of the user's kind: gtest_discover_tests with TESTREPORT=1, run by ctest with
    # -j8. Each test is a process of its own, which writes its own report, named by the
    # filter ctest gives it, holding its one test.
    file(WRITE "${WORK_DIR}/project/CMakeLists.txt"
        "cmake_minimum_required(VERSION 3.20)\n"
        "project(discovered NONE)\n"
        "enable_testing()\n"
        "include(GoogleTest)\n"
        "add_executable(gtest_sample IMPORTED)\n"
        "set_target_properties(gtest_sample PROPERTIES IMPORTED_LOCATION \"${SAMPLE}\")\n"
        "gtest_discover_tests(gtest_sample DISCOVERY_MODE PRE_TEST\n"
        "    PROPERTIES ENVIRONMENT TESTREPORT=1)\n")
    execute_process(COMMAND "${CMAKE_COMMAND}" -G "${GENERATOR}"
        -S "${WORK_DIR}/project" -B "${WORK_DIR}/build"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        fail("the project does not configure:\n${output}${errors}")
    endif()
    execute_process(COMMAND "${CTEST}" --test-dir "${WORK_DIR}/build" -j8
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT output MATCHES "tests passed, [0-9]+ tests failed out of ([0-9]+)")
        fail("ctest ran no tests:\n${output}${errors}")
    endif()
    set(count "${CMAKE_MATCH_1}")
    if(count LESS 2)
        fail("ctest ran ${count} tests:\n${output}")
    endif()
    set(reports_dir "${WORK_DIR}/home/Documents/Ombrel Test Suite/ZK Reports/GoogleTest")
    file(GLOB_RECURSE reports LIST_DIRECTORIES false "${reports_dir}/*")
    list(LENGTH reports found)
    if(NOT found EQUAL count)
        string(REPLACE ";" "\n" listing "${reports}")
        fail("${found} files for ${count} test processes:\n${listing}")
    endif()
    set(suites "")
    foreach(path IN LISTS reports)
        if(NOT path MATCHES "\\.html$")
            fail("${path} is not a report")
        endif()
        expect_row("${path}" "NUMBER OF TESTS" "1")
        file(READ "${path}" text)
        if(NOT text MATCHES "<STRONG>TEST SUITE</STRONG>: gtest_sample \\(([^)<]+)\\)<BR>")
            fail("${path} does not name its filter in its TEST SUITE row")
        endif()
        list(APPEND suites "${CMAKE_MATCH_1}")
        get_filename_component(name "${path}" NAME)
        if(NOT name MATCHES "^gtest_sample \\([^)]+\\) - ")
            fail("the report ${name} does not name its filter")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    list(LENGTH suites distinct)
    if(NOT distinct EQUAL count)
        fail("${distinct} filters for ${count} reports: ${suites}")
    endif()
elseif(CASE STREQUAL "crash")
    # Every message written before the crash is in the fragments of the temporary folder.
    # A rooted sub-path puts the log directory into the scratch folder on either platform.
    set(reports "${WORK_DIR}/reports")
    set(subpath "${reports}")
    if(EMULATOR)
        execute_process(COMMAND ${EMULATOR} winepath -w "${reports}" OUTPUT_VARIABLE subpath
            OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    run_sample(--testreport "--testreport_path=${subpath}")
    if(run_result EQUAL 0)
        fail("the crashing program exited with 0")
    endif()
    expect_reports(0)
    file(GLOB fragments "${reports}/*/temp/Test.*.html")
    list(LENGTH fragments count)
    if(NOT count EQUAL 2)
        fail("${count} fragments instead of 2 (the two tests): ${fragments}")
    endif()
    file(GLOB fragment "${reports}/*/temp/Test.2.html")
    expect_golden("${fragment}" "${GOLDEN}")
    # testreport-recover turns them into the report the run would have had.
    file(GLOB run "${reports}/*")
    set(run_argument "${run}")
    if(EMULATOR)
        execute_process(COMMAND ${EMULATOR} winepath -w "${run}" OUTPUT_VARIABLE run_argument
            OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    execute_process(COMMAND ${EMULATOR} "${RECOVER}" "${run_argument}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    string(STRIP "${output}" recovered)
    if(EMULATOR)
        execute_process(COMMAND ${EMULATOR} winepath -u "${recovered}" OUTPUT_VARIABLE recovered
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT result EQUAL 0 OR NOT EXISTS "${recovered}")
        fail("testreport-recover exited with ${result}:\n${output}${errors}")
    endif()
    expect_golden("${recovered}" "${RECOVERED_GOLDEN}")
else()
    fail("unknown case")
endif()
message("gtest ${CASE}: passed")
