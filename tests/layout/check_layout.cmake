# The seam between the rooms of src/, read from the source: every #include "..." and #include <...>
# of every file under SOURCE_DIR (normally src/) is resolved as the compiler would (the including
# file's own folder first, then SOURCE_DIR, then each of INCLUDE_DIRS, the build's other include
# folders) and held against the rooms and the views of cmake/layout.cmake (LAYOUT_FILE), the
# file both builds take their views from:
#   - a program file (app ui card menus viewer install screens) includes nothing of platform/
#     but the services interface (SERVICES_HEADERS, a list; platform/services.h if not given);
#   - a platform/ file includes no program header;
#   - a machine file (platform/services.*, system.*, pc/, firmware/, dos/, shell/) includes
#     nothing of platform/host/, by a quoted name or by an angle-bracket one found through an
#     include folder;
#   - the hardware (pc/) includes nothing of the software installed on it (firmware/, dos/,
#     shell/, the composition); the firmware nothing of dos/, shell/ or the composition; DOS
#     nothing of the shell or the composition; the shell not the composition;
#   - nothing includes main.cpp or a file outside the source folder by a quoted path;
#   - whatever a file includes lies in its room's view.
# main.cpp and web_main.cpp at the top, the composition roots, may include anything. A header
# found only in an include folder outside SOURCE_DIR is a library's (external/szdd/'s mspack.h).
# Run: cmake -DSOURCE_DIR=<dir> [-DSERVICES_HEADERS=<list>] [-DINCLUDE_DIRS=<list>]
#      [-DVIEW=<name>] -P check_layout.cmake; fails naming each wrong include.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layout: give -DSOURCE_DIR=<the source folder>")
endif()
get_filename_component(root "${SOURCE_DIR}" ABSOLUTE)
if(NOT SERVICES_HEADERS)
  set(SERVICES_HEADERS platform/services.h)
endif()
if(NOT VIEW)
  set(VIEW native)
endif()
set(PROGRAM_REGEX "^(app|ui|card|menus|viewer|install|screens)/")
# The views both builds compile each room against.
if(NOT LAYOUT_FILE)
  get_filename_component(LAYOUT_FILE "${CMAKE_CURRENT_LIST_DIR}/../../cmake/layout.cmake" ABSOLUTE)
endif()
set(TORV2_LAYOUT_LISTS_ONLY ON)
include("${LAYOUT_FILE}")

# True in out when path (relative to root) is one of the view's paths or lies under one.
function(in_view view path out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(entry ${TORV2_VIEW_${view}})
    string(LENGTH "${entry}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(path STREQUAL entry OR head STREQUAL "${entry}/")
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# The room a path (relative to root) belongs to: program, pc, firmware, dos, shell, machine (the
# services and the composition at the top of platform/), host, main or other.
function(room_of path out)
  if(path MATCHES "${PROGRAM_REGEX}")
    set(${out} program PARENT_SCOPE)
  elseif(path MATCHES "^platform/host/")
    set(${out} host PARENT_SCOPE)
  elseif(path MATCHES "^platform/(pc|firmware|dos|shell)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(path MATCHES "^platform/")
    set(${out} machine PARENT_SCOPE)
  elseif(path STREQUAL "main.cpp" OR path STREQUAL "web_main.cpp")
    set(${out} main PARENT_SCOPE)
  else()
    set(${out} other PARENT_SCOPE)
  endif()
endfunction()

# The rooms of the machine, lowest first: a room may include its own and those below it.
set(MACHINE_ROOMS pc firmware dos shell machine)
set(BELOW_REASON_pc "the hardware knows none of the software installed on it")
set(BELOW_REASON_firmware "the firmware knows nothing that runs above it")
set(BELOW_REASON_dos "DOS reaches its command processor and its composition only through hooks")
set(BELOW_REASON_shell "the command interpreter runs on DOS and never reaches the composition")

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}"
     "${root}/*.cpp" "${root}/*.h" "${root}/*.hpp" "${root}/*.inc" "${root}/*.c")
list(SORT files)
set(wrong 0)
set(checked 0)
foreach(file ${files})
  room_of("${file}" from)
  if(from STREQUAL "main" OR from STREQUAL "other")
    continue()
  endif()
  get_filename_component(folder "${root}/${file}" DIRECTORY)
  file(STRINGS "${root}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quoted "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    set(closing "\"")
    if(quoted STREQUAL "<")
      set(closing ">")
    endif()
    math(EXPR checked "${checked} + 1")
    # As the compiler finds it: a quoted name beside the including file first; then under the
    # source root and the include folders; anything found in none is a system header.
    set(target "")
    set(library FALSE)
    if(quoted STREQUAL "\"" AND EXISTS "${folder}/${name}")
      file(REAL_PATH "${folder}/${name}" target)
    elseif(EXISTS "${root}/${name}")
      file(REAL_PATH "${root}/${name}" target)
    else()
      foreach(dir ${INCLUDE_DIRS})
        if(EXISTS "${dir}/${name}")
          file(REAL_PATH "${dir}/${name}" target)
          break()
        endif()
      endforeach()
      if(target STREQUAL "")
        continue()
      endif()
      set(library TRUE)
    endif()
    file(RELATIVE_PATH target "${root}" "${target}")
    if(target MATCHES "^\\.\\./")
      if(library)
        continue()  # a library's header, outside the source folder
      endif()
      set(to outside)
    else()
      room_of("${target}" to)
    endif()
    list(FIND MACHINE_ROOMS "${from}" fromLevel)
    list(FIND MACHINE_ROOMS "${to}" toLevel)
    set(reason "")
    if(from STREQUAL "program" AND NOT to STREQUAL "program" AND NOT to STREQUAL "other"
       AND NOT target IN_LIST SERVICES_HEADERS)
      set(reason "the program includes only its own folders and ${SERVICES_HEADERS}")
    elseif(NOT from STREQUAL "program" AND to STREQUAL "program")
      set(reason "platform/ never includes a program header")
    elseif(fromLevel GREATER -1 AND to STREQUAL "host")
      set(reason "the machine never includes a front end's header")
    elseif(fromLevel GREATER -1 AND toLevel GREATER fromLevel AND NOT target IN_LIST SERVICES_HEADERS)
      set(reason "${BELOW_REASON_${from}}")
    elseif(to STREQUAL "main" OR to STREQUAL "outside")
      set(reason "no file includes main.cpp or anything outside the source folder")
    else()
      # The room's view in cmake/layout.cmake (the host's is all of platform/).
      set(view "${from}")
      in_view("${view}" "${target}" inside)
      if(NOT inside)
        set(reason "not in the ${view} view (cmake/layout.cmake)")
      endif()
    endif()
    if(reason)
      message("${file}: #include ${quoted}${name}${closing} (${target}): ${reason}")
      math(EXPR wrong "${wrong} + 1")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "check_layout: no includes found under ${root}")
endif()
if(wrong GREATER 0)
  message(FATAL_ERROR "check_layout: ${wrong} wrong includes")
endif()
message("check_layout (${VIEW}): ${checked} includes read, none crosses the seam")
