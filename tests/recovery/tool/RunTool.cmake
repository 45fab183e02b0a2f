# The recovery tool on a dead run: the crash driver stops at its fourth point (its input
# ends there), the tool finds the run with --all, writes its report, and with --delete
# removes its temporary files.
#   cmake -DTOOL=... -DDRIVER=... -DWORK=... -P RunTool.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home")
file(WRITE "${WORK}/input" "ggg")
set(env ${CMAKE_COMMAND} -E env "HOME=${WORK}/home" "XDG_CONFIG_HOME=${WORK}/home/.config")

execute_process(COMMAND ${env} "${DRIVER}" 7 tool INPUT_FILE "${WORK}/input"
    OUTPUT_VARIABLE driver_output RESULT_VARIABLE driver_result)
if(NOT driver_result EQUAL 3)
    message(FATAL_ERROR "the driver did not stop where its input ended: ${driver_result}\n${driver_output}")
endif()

execute_process(COMMAND ${env} "${TOOL}" --all
    OUTPUT_VARIABLE report ERROR_VARIABLE errors RESULT_VARIABLE result)
string(STRIP "${report}" report)
if(NOT result EQUAL 0 OR NOT report MATCHES "/ZK Reports/tool/[^/]+/Kill test - [^/]+\\.html$")
    message(FATAL_ERROR "--all: ${result}\n${report}\n${errors}")
endif()
file(READ "${report}" text)
string(LENGTH "${text}" length)
math(EXPR tail_start "${length} - 22")
string(SUBSTRING "${text}" ${tail_start} 22 tail)
if(NOT tail STREQUAL "</DIV>\n</BODY></HTML>\n")
    message(FATAL_ERROR "the recovered report does not end with the tail: ${report}")
endif()
if(NOT text MATCHES "The run ended here: the application stopped before")
    message(FATAL_ERROR "the recovered report does not say where the run ended")
endif()

get_filename_component(run "${report}" DIRECTORY)
execute_process(COMMAND ${env} "${TOOL}" "${run}" --delete
    OUTPUT_VARIABLE again ERROR_VARIABLE errors RESULT_VARIABLE result)
string(STRIP "${again}" again)
if(NOT result EQUAL 0 OR NOT again STREQUAL report OR EXISTS "${run}/temp")
    message(FATAL_ERROR "--delete: ${result}\n${again}\n${errors}")
endif()
file(READ "${report}" unchanged)
if(NOT unchanged STREQUAL text)
    message(FATAL_ERROR "a complete report was rewritten")
endif()

execute_process(COMMAND ${env} "${TOOL}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 2)
    message(FATAL_ERROR "no arguments: ${result}")
endif()
file(REMOVE_RECURSE "${WORK}")
