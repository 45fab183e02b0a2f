# cmake -P script: runs a C# program against the installed assembly the way a user would,
# and prints "dotnet sample: passed" or fails with "dotnet sample: FAILED ...". The build
# (BUILD_DIR) is installed into WORK_DIR/prefix; the files of <prefix>/LIBDIR/testreport/
# dotnet are copied beside the program with cp; mcs (MCS) builds it against the copied
# TestReport.dll and mono (MONO) runs it with no LD_LIBRARY_PATH or MONO_PATH, in a HOME
# of its own. CASE says which program:
#   sample  examples/dotnet/Sample.cs (SOURCE); its report must equal, as a whole file,
#           the report of the C sample (C_SAMPLE) run the same way: only what a run cannot
#           share is masked (the DATE and TIME rows and each run's own date stamp)
#   readme  the program `HubTests.cs` of README (SOURCE) built and run by the README's
#           own commands, with its /opt/testreport replaced by the prefix; it must print
#           "Report: <path>" of a report in the HOME's Documents folder

include("${CMAKE_CURRENT_LIST_DIR}/../support/MaskedReport.cmake")
set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
unset(ENV{LD_LIBRARY_PATH})
unset(ENV{MONO_PATH})
unset(ENV{MONO_CONFIG})
unset(ENV{XDG_CONFIG_HOME})

function(fail)
    string(JOIN " " text ${ARGN})
    message(FATAL_ERROR "dotnet sample: FAILED: ${text}")
endfunction()

# Runs a command in WORK_DIR with HOME set to WORK_DIR/<home>; its standard output, without
# the last line end, lands in `output_var`.
function(run_in_home home output_var)
    file(MAKE_DIRECTORY "${WORK_DIR}/${home}")
    set(ENV{HOME} "${WORK_DIR}/${home}")
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    message("${output}\n${errors}")
    if(NOT result EQUAL 0)
        fail("${ARGN} exited with ${result}")
    endif()
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# The report named by the last line of `output`, with the run's own values masked.
function(read_report output out_var)
    string(REGEX REPLACE "^.*\n" "" report "${output}")
    if(NOT EXISTS "${report}")
        fail("the program names no report: ${output}")
    endif()
    testreport_masked_report("${report}" text)
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    fail("cmake --install ${BUILD_DIR} exited with ${result}")
endif()
set(installed "${prefix}/${LIBDIR}/testreport/dotnet")
foreach(file TestReport.dll TestReport.dll.config)
    if(NOT EXISTS "${installed}/${file}")
        fail("no ${file} in ${installed}")
    endif()
endforeach()

if(CASE STREQUAL "sample")
    set(app "${WORK_DIR}/app")
    file(MAKE_DIRECTORY "${app}")
    file(GLOB files "${installed}/*")
    run_in_home(home-build unused cp ${files} "${app}/")
    run_in_home(home-build unused "${MCS}" -warnaserror "-out:${app}/Sample.exe"
        "-r:${app}/TestReport.dll" "${SOURCE}")
    run_in_home(home-csharp csharp_output "${MONO}" "${app}/Sample.exe")
    run_in_home(home-c c_output "${C_SAMPLE}")
    read_report("${csharp_output}" csharp_report)
    read_report("${c_output}" c_report)
    file(WRITE "${WORK_DIR}/csharp_sample.html" "${csharp_report}")
    file(WRITE "${WORK_DIR}/c_sample.html" "${c_report}")
    if(NOT csharp_report STREQUAL c_report)
        execute_process(COMMAND diff -u "${WORK_DIR}/c_sample.html" "${WORK_DIR}/csharp_sample.html")
        fail("the C# sample's report differs from the C sample's (diff above)")
    endif()
    string(LENGTH "${c_report}" size)
    message("the C# and the C sample's reports are equal (${size} bytes)")

elseif(CASE STREQUAL "readme")
    # The C# section of the README: the block after "`HubTests.cs`:" and the first sh
    # block after it.
    file(READ "${SOURCE}" readme)
    string(FIND "${readme}" "\n`HubTests.cs`:\n" label)
    if(label EQUAL -1)
        fail("README.md has no block labelled `HubTests.cs`:")
    endif()
    string(SUBSTRING "${readme}" ${label} -1 rest)
    if(NOT rest MATCHES "\n```csharp\n(.*)$")
        fail("README.md: no csharp block after `HubTests.cs`:")
    endif()
    set(rest "${CMAKE_MATCH_1}")
    string(FIND "${rest}" "\n```\n" close)
    math(EXPR close "${close} + 1")
    string(SUBSTRING "${rest}" 0 ${close} program)
    string(SUBSTRING "${rest}" ${close} -1 rest)
    string(FIND "${rest}" "```sh\n" open)
    if(open EQUAL -1)
        fail("README.md: no sh block after the program")
    endif()
    math(EXPR open "${open} + 6")
    string(SUBSTRING "${rest}" ${open} -1 rest)
    string(FIND "${rest}" "\n```" close)
    math(EXPR close "${close} + 1")
    string(SUBSTRING "${rest}" 0 ${close} commands)
    string(REPLACE "/opt/testreport" "${prefix}" commands "${commands}")
    file(WRITE "${WORK_DIR}/HubTests.cs" "${program}")
    file(WRITE "${WORK_DIR}/commands.sh" "set -e\n${commands}")
    run_in_home(home output sh "${WORK_DIR}/commands.sh")
    string(REGEX MATCH "Report: ([^\n]+\\.html)$" line "${output}")
    set(report "${CMAKE_MATCH_1}")
    if(NOT line OR NOT EXISTS "${report}" OR NOT report MATCHES "^${WORK_DIR}/home/Documents/")
        fail("the README's commands printed no 'Report: <path>' of a report under ${WORK_DIR}/home/Documents")
    endif()
    file(READ "${report}" text)
    if(NOT text MATCHES "<STRONG>OPERATING SYSTEM</STRONG>: [^<]")
        fail("the report's OPERATING SYSTEM row is empty")
    endif()

else()
    fail("unknown CASE ${CASE}")
endif()
message("dotnet sample: passed")
