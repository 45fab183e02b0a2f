# The recovery tool on folders that are no dead run of its own: a user's folder named
# "temp", a "temp" that is a link to a shared folder, a run whose fragments are links out of
# it, each named folder that is not a run (each with its message and status), a journal-off
# run that is alive (found by --all, and named), and two recoveries of one run at once.
# POSIX: the links are symbolic.
#   cmake -DTOOL=... -DDRIVER=... -DWORK=... -DHERE=... -P RunToolCases.cmake
file(REMOVE_RECURSE "${WORK}")
set(home "${WORK}/home")
set(stem "${home}/Documents/Ombrel Test Suite/ZK Reports")
file(MAKE_DIRECTORY "${home}")
file(WRITE "${WORK}/input" "ggg")
set(env ${CMAKE_COMMAND} -E env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config")

function(expect what actual expected)
    if(NOT "${actual}" STREQUAL "${expected}")
        message(FATAL_ERROR "${what}:\n  expected: ${expected}\n  actual:   ${actual}")
    endif()
endfunction()

# A dead run of the driver below the sub-path, and its log directory.
function(dead_run subpath journal out)
    execute_process(COMMAND ${env} "ZK_RECOVERY_STATE=${journal}" "${DRIVER}" 7 ${subpath}
        INPUT_FILE "${WORK}/input" OUTPUT_VARIABLE output RESULT_VARIABLE result)
    if(NOT result EQUAL 3 OR NOT output MATCHES "log ([^\n]+)\n")
        message(FATAL_ERROR "the driver did not stop where its input ended: ${result}\n${output}")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Every file below the folder, links not followed, with its bytes or its link's target.
function(snapshot folder out)
    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
    list(SORT entries)
    set(text "")
    foreach(entry IN LISTS entries)
        if(IS_SYMLINK "${folder}/${entry}")
            file(READ_SYMLINK "${folder}/${entry}" target)
            string(APPEND text "${entry} -> ${target}\n")
        elseif(IS_DIRECTORY "${folder}/${entry}")
            string(APPEND text "${entry}/\n")
        else()
            file(READ "${folder}/${entry}" bytes)
            string(APPEND text "${entry}: ${bytes}\n")
        endif()
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# --- --all --delete over a tree with a user's "temp", a "temp" link and linked fragments.
set(shared "${WORK}/shared")
file(WRITE "${shared}/firmware.bin" "firmware")
file(WRITE "${shared}/builds/x" "build x")
file(WRITE "${WORK}/outside/secret.txt" "secret")
file(WRITE "${stem}/Notes/temp/todo.txt" "todo")
file(MAKE_DIRECTORY "${stem}/Bench")
file(CREATE_LINK "${shared}" "${stem}/Bench/temp" SYMBOLIC)
dead_run(dead 1 dead)
dead_run(linked 1 linked)
file(REMOVE "${linked}/temp/Test.1.html")
file(CREATE_LINK "${WORK}/outside/secret.txt" "${linked}/temp/Test.1.html" SYMBOLIC)
snapshot("${shared}" shared_before)
snapshot("${WORK}/outside" outside_before)
snapshot("${stem}/Notes" notes_before)

execute_process(COMMAND ${env} "${TOOL}" --all --delete
    OUTPUT_VARIABLE reports ERROR_VARIABLE errors RESULT_VARIABLE result)
expect("--all --delete status (${errors})" "${result}" 0)
snapshot("${shared}" shared_after)
snapshot("${WORK}/outside" outside_after)
snapshot("${stem}/Notes" notes_after)
expect("the shared folder" "${shared_after}" "${shared_before}")
expect("the outside files" "${outside_after}" "${outside_before}")
expect("the user's folder" "${notes_after}" "${notes_before}")
if(NOT IS_SYMLINK "${stem}/Bench/temp")
    message(FATAL_ERROR "the link named temp is gone")
endif()
foreach(run IN ITEMS "${dead}" "${linked}")
    if(EXISTS "${run}/temp" OR IS_SYMLINK "${run}/temp")
        message(FATAL_ERROR "the dead run's temporary files stay: ${run}\n${errors}")
    endif()
    file(GLOB made "${run}/Kill test - *.html")
    if(NOT made OR NOT reports MATCHES "${run}/Kill test - ")
        message(FATAL_ERROR "the dead run was not recovered: ${run}\n${reports}")
    endif()
endforeach()
file(GLOB notes_reports "${stem}/Notes/*.html" "${stem}/Bench/*.html")
expect("reports of folders that are no run" "${notes_reports}" "")

# --- Each named folder that is not a run: its message and status.
file(MAKE_DIRECTORY "${stem}/Finished/2026-05-17 14-03-09")
file(WRITE "${WORK}/a file" "x")
set(cases
    "${WORK}/missing@3@testreport-recover: ${WORK}/missing: no such folder\n"
    "${WORK}/a file@4@testreport-recover: ${WORK}/a file: not a folder\n"
    "${stem}@5@testreport-recover: ${stem}: not a log directory: it has no temporary directory and its name is no date stamp\n"
    "${stem}/Finished/2026-05-17 14-03-09@6@testreport-recover: No run to recover in ${stem}/Finished/2026-05-17 14-03-09: it has no temporary directory.\n"
    "${stem}/Notes@7@testreport-recover: No run to recover in ${stem}/Notes: its temporary directory holds no journal, lock or fragment of a run.\n"
    "${stem}/Bench@7@testreport-recover: No run to recover in ${stem}/Bench: its temporary directory holds no journal, lock or fragment of a run.\n"
    "-x@2@testreport-recover: unknown option -x\nusage: testreport-recover [--all | DIR...] [--delete] [--force]\n")
foreach(case IN LISTS cases)
    string(REPLACE "@" ";" fields "${case}")
    list(GET fields 0 folder)
    list(GET fields 1 status)
    list(GET fields 2 message)
    execute_process(COMMAND ${env} "${TOOL}" "${folder}"
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
    expect("status for ${folder}" "${result}" "${status}")
    expect("message for ${folder}" "${err}" "${message}")
    expect("output for ${folder}" "${out}" "")
endforeach()
execute_process(COMMAND ${env} "${TOOL}" --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT help MATCHES "Exit status" OR NOT help MATCHES "--force")
    message(FATAL_ERROR "--help: ${result}\n${help}")
endif()

# --- A run without lock file: skipped without --force, never deleted.
dead_run(lockless 1 lockless)
file(REMOVE "${lockless}/temp/run.lock")
execute_process(COMMAND ${env} "${TOOL}" "${lockless}" --delete
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
expect("lockless status" "${result}" 9)
expect("lockless message" "${err}" "testreport-recover: ${lockless}: the run has no lock file, so whether it lives cannot be told; skipped (--force rebuilds it)\n")
execute_process(COMMAND ${env} "${TOOL}" "${lockless}" --delete --force
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
expect("lockless --force status" "${result}" 0)
expect("lockless --force message" "${err}" "testreport-recover: ${lockless}: the temporary files stay: whether the run lives cannot be told: it has no lock file\n")
if(NOT EXISTS "${lockless}/temp/Test.1.html")
    message(FATAL_ERROR "a run without lock file lost its fragments")
endif()

# --- A journal-off run that is alive: --all --delete leaves it as it is.
set(live_home "${WORK}/live-home")
file(MAKE_DIRECTORY "${live_home}")
set(live_env ${CMAKE_COMMAND} -E env "HOME=${live_home}" "XDG_CONFIG_HOME=${live_home}/.config")
execute_process(
    COMMAND ${CMAKE_COMMAND} -DSECONDS=3 -P "${HERE}/Feeder.cmake"
    COMMAND ${live_env} ZK_RECOVERY_STATE=0 "${DRIVER}" 7 live
    COMMAND ${live_env} ${CMAKE_COMMAND} -DTOOL=${TOOL}
        "-DSTEM=${live_home}/Documents/Ombrel Test Suite/ZK Reports"
        "-DRESULT=${WORK}/live-result" -P "${HERE}/LiveProbe.cmake"
    RESULTS_VARIABLE results OUTPUT_QUIET ERROR_QUIET)
file(READ "${WORK}/live-result" seen)
if(NOT seen MATCHES "status=0\n" OR NOT seen MATCHES "the run is still alive; skipped"
   OR NOT seen MATCHES "out=\n")
    message(FATAL_ERROR "the live run was not skipped:\n${seen}")
endif()
# Named, the live run gives a status of its own (8), distinct from every folder without a run.
string(REGEX MATCH "\nrun=([^\n]*)\n" run "${seen}")
set(run "${CMAKE_MATCH_1}")
string(REGEX MATCH "\nnamed=.*" named "${seen}")
expect("the live run named" "${named}"
    "\nnamed=8\nnamedOut=\nnamedErr=testreport-recover: ${run}: the run is still alive; skipped\n")
string(REGEX MATCH "before=([^\n]*)\n" before "${seen}")
string(REGEX MATCH "after=([^\n]*)\n" after "${seen}")
expect("the live run's files" "${CMAKE_MATCH_1}" "Test.1.html;run.lock")
string(REPLACE "after=" "before=" after "${after}")
expect("the live run's files before and after" "${after}" "${before}")

# --- Two recoveries of one journal-off run at once: one report, its closing line once.
dead_run(twice 0 twice)
set(once ${CMAKE_COMMAND} "-DTOOL=${TOOL}" "-DRUN=${twice}")
execute_process(COMMAND ${env} ${once} "-DRESULT=${WORK}/first" -P "${HERE}/RunOnce.cmake"
    COMMAND ${env} ${once} "-DRESULT=${WORK}/second" -P "${HERE}/RunOnce.cmake"
    OUTPUT_QUIET ERROR_QUIET)
file(READ "${WORK}/first" first)
file(READ "${WORK}/second" second)
set(errors "${first}${second}")
string(REGEX MATCHALL "(^|\n)[0-9]+\n" results "${errors}")
string(REGEX REPLACE "(^|\n)[0-9]+\n" "\n" errors "${errors}")
string(STRIP "${errors}" errors)
file(GLOB twice_reports "${twice}/*.html")
list(LENGTH twice_reports count)
expect("reports of the run recovered twice" "${count}" 1)
file(READ "${twice_reports}" text)
string(REGEX MATCHALL "The run ended here" closings "${text}")
list(LENGTH closings closings)
expect("closing lines (${results}: ${errors})" "${closings}" 1)
if(NOT text MATCHES "</DIV>\n</BODY></HTML>\n$")
    message(FATAL_ERROR "the report of the run recovered twice is not whole")
endif()
# Each recovery either rebuilt the report, found it whole, or said that the other was at work.
string(REGEX REPLACE "testreport-recover: [^\n]*(being recovered|still alive)[^\n]*" "" rest "${errors}")
string(STRIP "${rest}" rest)
expect("other messages of the two recoveries" "${rest}" "")
foreach(result IN LISTS results)
    string(STRIP "${result}" result)
    if(NOT result MATCHES "^(0|1|8|10)$")
        message(FATAL_ERROR "a recovery of the two ended with ${result}: ${errors}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
