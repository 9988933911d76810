# Runs one session script through `kvfd run` and compares the transcript
# with SCRIPT.expected beside it (and the exit status with a first line
# "# exit N" of the script, 0 by default). A line "# kvfd run OPTIONS"
# among the first two gives the options (--host-version, --design, ...).
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
file(MAKE_DIRECTORY ${WORKDIR})
set(expected_status 0)
set(options "")
file(STRINGS ${SCRIPT} head LIMIT_COUNT 2)
foreach(line IN LISTS head)
  if(line MATCHES "^# exit ([0-9]+)")
    set(expected_status ${CMAKE_MATCH_1})
  elseif(line MATCHES "^# kvfd run (.*)$")
    separate_arguments(options UNIX_COMMAND "${CMAKE_MATCH_1}")
  endif()
endforeach()
execute_process(COMMAND ${KVFD} run ${options} ${SCRIPT}
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(WRITE ${WORKDIR}/${name}.out "${out}")
file(READ ${dir}/${name}.expected want)
if(NOT out STREQUAL want)
  message(FATAL_ERROR "transcript of ${name} differs from ${name}.expected\n--- got ---\n${out}\n--- stderr ---\n${err}")
endif()
if(NOT status EQUAL expected_status)
  message(FATAL_ERROR "${name}: exit status ${status}, expected ${expected_status}\n${err}")
endif()
