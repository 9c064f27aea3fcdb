# Runs jettool to write the default database, unless one is there already.
# The password goes through the environment, never the command line.
if(EXISTS "${OUT}")
  message(STATUS "Keeping the existing ${OUT}")
  return()
endif()
set(ENV{JET_PASSWORD} "${PASSWORD}")
execute_process(COMMAND "${JETTOOL}" create "${OUT}" "${RECIPE}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "jettool could not write ${OUT}")
endif()
