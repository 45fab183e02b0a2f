# Feeds the crash driver three bytes (it stops at its fourth point), then keeps its input
# open for SECONDS, so that the run stays alive that long.
#   cmake -DSECONDS=... -P Feeder.cmake | crash_driver ...
execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append ggg)
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep ${SECONDS})
