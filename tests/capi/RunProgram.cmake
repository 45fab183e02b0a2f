# cmake -P script: runs PROGRAM (with ARGS, a ;-list) in a fresh HOME_DIR of its own, so
# its Documents folder is the test's. SETUP=documents-is-a-file makes Documents a plain
# file. Under an EMULATOR (Wine) the prefix's own Documents folder is used and HOME stays.
file(REMOVE_RECURSE "${HOME_DIR}")
file(MAKE_DIRECTORY "${HOME_DIR}")
if(SETUP STREQUAL "documents-is-a-file")
    file(WRITE "${HOME_DIR}/Documents" "not a folder\n")
endif()
if(NOT EMULATOR)
    set(ENV{HOME} "${HOME_DIR}")
    unset(ENV{XDG_CONFIG_HOME})
endif()
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${ARGS}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} exited with ${result}")
endif()
