# The folders of src/, each one concern, and the folders each may use.
#
# Every folder declares itself in its own CMakeLists.txt:
#
#   korvane_folder(NAME <folder>
#                  [DIRECTORY <dir>]        # under src/; default: the folder's name
#                  [OPTION <variable>]      # built only when the option is on
#                  [USES <folder>...]       # the folders it may include and links
#                  [PUBLIC_LINKS <target>...] [PRIVATE_LINKS <target>...]
#                  [SOURCES <file>...])     # none: a header-only folder
#
# It builds the library korvane_<folder> (an interface library when there
# are no sources), linked to the libraries of the folders it uses and to
# nothing else of ours. Its USES line is the folder's rule, and the only
# place the rule is written: before the library is compiled, a check reads
# every C++ file of the folder and fails the build on a quoted include of a
# folder outside the rule (tools/layering/check-includes.cpp), and
# korvane_write_folder_rules() writes every rule into folder-rules.txt in
# the build directory, which tests/LayeringTest.cpp reads.
#
# A new folder is a CMakeLists.txt with its korvane_folder call and one
# add_subdirectory line in src/CMakeLists.txt.

set(KORVANE_FOLDER_RULES_FILE ${PROJECT_BINARY_DIR}/folder-rules.txt)

# The check of the includes, built for the build machine before any folder.
add_executable(korvane_include_check ${PROJECT_SOURCE_DIR}/tools/layering/check-includes.cpp)
target_include_directories(korvane_include_check PRIVATE ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(korvane_include_check PRIVATE korvane_flags)
set_target_properties(korvane_include_check PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)

function(korvane_folder)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;DIRECTORY;OPTION"
                        "USES;PUBLIC_LINKS;PRIVATE_LINKS;SOURCES")
  if(NOT arg_NAME)
    message(FATAL_ERROR "korvane_folder: NAME is missing")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvane_folder(${arg_NAME}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(name ${arg_NAME})
  if(NOT DEFINED arg_DIRECTORY)
    set(arg_DIRECTORY ${name})
  endif()
  get_property(declared GLOBAL PROPERTY KORVANE_FOLDERS)
  if(name IN_LIST declared)
    message(FATAL_ERROR "korvane_folder: ${name} is declared twice")
  endif()
  file(RELATIVE_PATH declared_in ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  set_property(GLOBAL APPEND PROPERTY KORVANE_FOLDERS ${name})
  set_property(GLOBAL PROPERTY KORVANE_FOLDER_${name}_DIRECTORY ${arg_DIRECTORY})
  set_property(GLOBAL PROPERTY KORVANE_FOLDER_${name}_USES ${arg_USES})
  set_property(GLOBAL PROPERTY KORVANE_FOLDER_${name}_DECLARED_IN ${declared_in})
  set(built ON)
  if(arg_OPTION AND NOT ${arg_OPTION})
    set(built OFF)
  endif()
  set_property(GLOBAL PROPERTY KORVANE_FOLDER_${name}_BUILT ${built})
  set_property(GLOBAL PROPERTY KORVANE_FOLDER_${name}_OPTION ${arg_OPTION})
  if(NOT built)
    return()
  endif()

  list(TRANSFORM arg_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_property(GLOBAL PROPERTY KORVANE_FOLDER_${name}_SOURCES ${arg_SOURCES})
  set(library korvane_${name})
  list(TRANSFORM arg_USES PREPEND korvane_ OUTPUT_VARIABLE used_libraries)
  if(arg_SOURCES)
    add_library(${library} STATIC ${arg_SOURCES})
    target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    # A folder's headers include those of the folders it uses.
    target_link_libraries(${library}
      PUBLIC ${used_libraries} ${arg_PUBLIC_LINKS}
      PRIVATE ${arg_PRIVATE_LINKS} korvane_flags)
  else()
    add_library(${library} INTERFACE)
    target_include_directories(${library} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${library} INTERFACE ${used_libraries} ${arg_PUBLIC_LINKS})
  endif()

  # The check of the folder's includes, rerun when one of its files, the
  # rules or the check changes; the library waits for it.
  if(arg_DIRECTORY STREQUAL ".")
    set(shown "the top of src/")
    file(GLOB folder_files CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp)
  else()
    set(shown "src/${arg_DIRECTORY}/")
    file(GLOB_RECURSE folder_files CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/src/${arg_DIRECTORY}/*.h ${PROJECT_SOURCE_DIR}/src/${arg_DIRECTORY}/*.cpp)
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${library}.includes-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND korvane_include_check ${PROJECT_SOURCE_DIR} ${KORVANE_FOLDER_RULES_FILE} ${name}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS korvane_include_check ${KORVANE_FOLDER_RULES_FILE} ${folder_files}
    COMMENT "Checking the includes of ${shown} against the USES of ${name}"
    VERBATIM)
  add_custom_target(${library}_includes DEPENDS ${stamp})
  add_dependencies(${library} ${library}_includes)
endfunction()

# The folders that folder uses, directly or through others, itself first.
function(korvane_folder_closure out folder)
  set(closure "")
  set(pending ${folder})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST closure)
      list(APPEND closure ${next})
      get_property(uses GLOBAL PROPERTY KORVANE_FOLDER_${next}_USES)
      list(APPEND pending ${uses})
    endif()
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

# The sources (absolute paths) of the folders given and of every folder they
# use: what a build of its own, such as the fuzzers', compiles again.
function(korvane_folder_sources out)
  set(sources "")
  foreach(folder ${ARGN})
    korvane_folder_closure(closure ${folder})
    foreach(used ${closure})
      get_property(folder_sources GLOBAL PROPERTY KORVANE_FOLDER_${used}_SOURCES)
      list(APPEND sources ${folder_sources})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES sources)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# After every folder is declared: each rule names declared folders, a built
# folder uses no folder that is left out, every folder of src/ that holds
# C++ files is declared, and the rules are written for the check and the
# layering test.
function(korvane_write_folder_rules)
  get_property(folders GLOBAL PROPERTY KORVANE_FOLDERS)
  set(directories "")
  set(text "# Written by cmake/KorvaneFolders.cmake from the korvane_folder calls: do not edit.\n")
  string(APPEND text "# folder, its directory under src/, where it is declared, the folders it uses\n")
  foreach(folder ${folders})
    get_property(directory GLOBAL PROPERTY KORVANE_FOLDER_${folder}_DIRECTORY)
    get_property(uses GLOBAL PROPERTY KORVANE_FOLDER_${folder}_USES)
    get_property(declared_in GLOBAL PROPERTY KORVANE_FOLDER_${folder}_DECLARED_IN)
    get_property(built GLOBAL PROPERTY KORVANE_FOLDER_${folder}_BUILT)
    foreach(used ${uses})
      if(NOT used IN_LIST folders)
        message(FATAL_ERROR "${declared_in}: ${folder} uses ${used}, which no korvane_folder declares")
      endif()
      get_property(used_built GLOBAL PROPERTY KORVANE_FOLDER_${used}_BUILT)
      get_property(used_option GLOBAL PROPERTY KORVANE_FOLDER_${used}_OPTION)
      if(built AND NOT used_built)
        message(FATAL_ERROR "${declared_in}: ${folder} uses ${used}, which ${used_option}=OFF leaves out")
      endif()
    endforeach()
    list(APPEND directories ${directory})
    list(JOIN uses " " uses_text)
    string(APPEND text "${folder}\t${directory}\t${declared_in}\t${uses_text}\n")
  endforeach()
  file(GLOB entries LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/src/*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${entry})
      get_filename_component(directory ${entry} NAME)
      file(GLOB_RECURSE cxx_files ${entry}/*.h ${entry}/*.cpp)
      if(cxx_files AND NOT directory IN_LIST directories)
        message(FATAL_ERROR
          "src/${directory} holds C++ files but no korvane_folder declares it: give it a "
          "CMakeLists.txt with its korvane_folder call (see cmake/KorvaneFolders.cmake) and "
          "add_subdirectory it in src/CMakeLists.txt.")
      endif()
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${KORVANE_FOLDER_RULES_FILE} CONTENT "${text}" @ONLY)
endfunction()
