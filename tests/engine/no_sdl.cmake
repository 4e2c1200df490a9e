# Fails when the program PROGRAM needs an SDL library at run time (ldd lists what it loads).
# cmake -DPROGRAM=build/tests/engine/engine_tests -P tests/engine/no_sdl.cmake
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${status})")
endif()
if(NOT libraries MATCHES "libsqlite3")
  message(FATAL_ERROR "ldd ${PROGRAM} does not list the store's SQLite: not the engine's program?\n${libraries}")
endif()
if(libraries MATCHES "libSDL")
  message(FATAL_ERROR "${PROGRAM} loads SDL:\n${libraries}")
endif()
message(STATUS "${PROGRAM} loads no SDL")
