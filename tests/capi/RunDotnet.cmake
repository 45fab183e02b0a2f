# cmake -P script: compiles the C# binding with the check program (mcs), then runs it on
# Mono against the built library, in a HOME of its own, with the path of the C header.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/home")
execute_process(COMMAND "${MCS}" -warnaserror -out:${WORK_DIR}/DotnetCheck.exe
        "${BINDING}" "${PROGRAM}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dotnet: FAILED to compile")
endif()
# The check compares the binding's values with those of the C header beside it in the tree.
get_filename_component(header "${BINDING}/../../../include/testreport/testreport.h" ABSOLUTE)
get_filename_component(library_dir "${LIBRARY}" DIRECTORY)
set(ENV{LD_LIBRARY_PATH} "${library_dir}")
set(ENV{HOME} "${WORK_DIR}/home")
unset(ENV{XDG_CONFIG_HOME})
execute_process(COMMAND "${MONO}" "${WORK_DIR}/DotnetCheck.exe" "${header}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dotnet: FAILED with exit code ${result}")
endif()
