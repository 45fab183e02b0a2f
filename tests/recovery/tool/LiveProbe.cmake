# Waits until the live run below STEM holds its lock and its first fragment (the driver
# then waits at its fourth point), runs the tool with --all --delete on
# it while it lives, then on the run named, and writes to RESULT what it saw: the tool's
# statuses and messages, and whether the run's files were still there afterwards.
#   ... | cmake -DTOOL=... -DSTEM=... -DRESULT=... -P LiveProbe.cmake
set(lock "")
foreach(attempt RANGE 100)
    file(GLOB_RECURSE lock "${STEM}/*/run.lock")
    file(GLOB_RECURSE fragment "${STEM}/*/Test.1.html")
    if(lock AND fragment)
        execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.2)
        break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.05)
endforeach()
if(NOT lock OR NOT fragment)
    file(WRITE "${RESULT}" "the live run never held its lock")
    return()
endif()
get_filename_component(temp "${lock}" DIRECTORY)
file(GLOB before RELATIVE "${temp}" "${temp}/*")
execute_process(COMMAND "${TOOL}" --all --delete
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
get_filename_component(run "${temp}" DIRECTORY)
execute_process(COMMAND "${TOOL}" "${run}"
    OUTPUT_VARIABLE named_out ERROR_VARIABLE named_err RESULT_VARIABLE named_status)
file(GLOB after RELATIVE "${temp}" "${temp}/*")
file(WRITE "${RESULT}" "status=${status}\nout=${out}\nerr=${err}\nbefore=${before}\nafter=${after}\n"
    "run=${run}\nnamed=${named_status}\nnamedOut=${named_out}\nnamedErr=${named_err}")
