# Runs one stored end-to-end case of the korvane executable and compares exit
# status, standard output and every output file with the stored ones.
# Arguments: -DEXE=<korvane> -DCASE_DIR=<case folder> -DWORK_DIR=<scratch folder>
# JobTimes.txt holds processor times and dates: only its line count and first
# column are compared. Per-run tables are compared but for their processor
# seconds.

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${CASE_DIR}/inputs/" DESTINATION "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/out")

file(READ "${CASE_DIR}/command" command_line)
string(STRIP "${command_line}" command_line)
separate_arguments(command_args UNIX_COMMAND "${command_line}")
list(REMOVE_AT command_args 0)

execute_process(COMMAND "${EXE}" ${command_args}
  WORKING_DIRECTORY "${WORK_DIR}"
  OUTPUT_FILE "${WORK_DIR}/stdout.txt"
  RESULT_VARIABLE status)

set(failures "")
file(READ "${CASE_DIR}/expected/exit_status" expected_status)
string(STRIP "${expected_status}" expected_status)
if(NOT "${status}" STREQUAL "${expected_status}")
  list(APPEND failures "exit status ${status}, expected ${expected_status}")
endif()

function(compare_file actual expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${actual}" "${expected}"
    RESULT_VARIABLE different)
  if(different)
    execute_process(COMMAND diff -u "${expected}" "${actual}" OUTPUT_VARIABLE delta)
    string(SUBSTRING "${delta}" 0 4000 delta)
    message("${delta}")
    set(failures "${failures};${actual} differs from ${expected}" PARENT_SCOPE)
  endif()
endfunction()

function(first_columns path result)
  file(STRINGS "${path}" lines)
  set(columns "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "\t.*" "" first "${line}")
    list(APPEND columns "${first}")
  endforeach()
  set(${result} "${columns}" PARENT_SCOPE)
endfunction()

# The lines of a per-run table with the processor seconds (its seventh
# column) blanked, the one value that differs between runs of one build.
function(lines_without_seconds path result)
  file(STRINGS "${path}" lines)
  set(kept "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^([^\t]*\t[^\t]*\t[^\t]*\t[^\t]*\t[^\t]*\t[^\t]*\t)[^\t]*" "\\1"
      line "${line}")
    list(APPEND kept "${line}")
  endforeach()
  set(${result} "${kept}" PARENT_SCOPE)
endfunction()

compare_file("${WORK_DIR}/stdout.txt" "${CASE_DIR}/expected/stdout.txt")

file(GLOB_RECURSE expected_files RELATIVE "${CASE_DIR}/expected/out" "${CASE_DIR}/expected/out/*")
file(GLOB_RECURSE actual_files RELATIVE "${WORK_DIR}/out" "${WORK_DIR}/out/*")
list(SORT expected_files)
list(SORT actual_files)
if(NOT "${expected_files}" STREQUAL "${actual_files}")
  list(APPEND failures "output files [${actual_files}], expected [${expected_files}]")
endif()
foreach(name IN LISTS expected_files)
  set(actual "${WORK_DIR}/out/${name}")
  set(expected "${CASE_DIR}/expected/out/${name}")
  if(NOT EXISTS "${actual}")
    continue()
  endif()
  get_filename_component(base "${name}" NAME)
  if(base STREQUAL "JobTimes.txt")
    first_columns("${actual}" actual_columns)
    first_columns("${expected}" expected_columns)
    if(NOT "${actual_columns}" STREQUAL "${expected_columns}")
      list(APPEND failures "${name}: first column [${actual_columns}], expected [${expected_columns}]")
    endif()
  elseif(base MATCHES "^runs_.*\\.tsv$" OR base STREQUAL "refits.tsv")
    lines_without_seconds("${actual}" actual_lines)
    lines_without_seconds("${expected}" expected_lines)
    if(NOT "${actual_lines}" STREQUAL "${expected_lines}")
      list(APPEND failures "${name}: [${actual_lines}], expected [${expected_lines}] (seconds aside)")
    endif()
  else()
    compare_file("${actual}" "${expected}")
  endif()
endforeach()

list(FILTER failures EXCLUDE REGEX "^$")
if(failures)
  string(REPLACE ";" "\n  " report "${failures}")
  message(FATAL_ERROR "Golden case ${CASE_DIR} failed:\n  ${report}")
endif()
message(STATUS "Golden case ${CASE_DIR}: identical")
