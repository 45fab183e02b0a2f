# Runs the tool on one folder and writes its status and messages to RESULT, so that two of
# these can run at once in one pipeline without writing into each other's input.
#   cmake -DTOOL=... -DRUN=... -DRESULT=... -P RunOnce.cmake
execute_process(COMMAND "${TOOL}" "${RUN}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(WRITE "${RESULT}" "${status}\n${err}")
