# The rooms of src/ and what each may include: the one statement of the seam, used by the native
# build (CMakeLists.txt) and the web page's (web/CMakeLists.txt) alike, and read by the layout
# test (tests/layout/), which holds every file's includes against the same views.
#
# Each part is a library of its own, compiled against a view of src/: a folder of links in the
# build tree holding only what that part may include. A wrong include is "No such file" at
# compile time (and the layout test names it).
#   torv2_program   src/app ui card menus viewer install screens: its own folders and
#                   platform/services.h, nothing else of platform/
#   torv2_pc        platform/pc/: the simulated PC's hardware (memory and ROM, VGA, timer and
#                   speaker, the frame, the port and interrupt tables): nothing but pc/
#   torv2_firmware  platform/firmware/: video BIOS, keyboard BIOS, mouse driver, expanded
#                   memory, installed on the hardware: pc/ and firmware/
#   torv2_dos       platform/dos/: DOS's interrupt 21h answers, drives and names: the services
#                   interface, pc/, firmware/ and dos/
#   torv2_dos_host  the native host's backends of DOS (disk images through mtools, lp): as DOS;
#                   a build without subprocesses (the web page) hands DOS its own instead
#   torv2_shell     platform/shell/: the command interpreter, a program DOS runs: DOS's headers
#                   (with the services interface's types they use), the firmware and the
#                   hardware; never the composition or anything above
#   torv2_machine   platform/services.cpp and platform/system.cpp, which put the PC together
#                   (platform::System): everything of the machine, never a front end's header
#   torv2_host      platform/host/ (command line, headless runner, the page's host): all of
#                   platform/
#   torv2_window    platform/host/window/ (SDL2): all of platform/
# The composition roots src/main.cpp and src/web_main.cpp may include anything.
#
# Before including this file, set TORV2_ROOT (the source tree's top) and TORV2_VIEWS (where
# the views are made, in the build tree).

set(TORV2_PROGRAM_FOLDERS app ui card menus viewer install screens)
# The machine-services interface: the only files of platform/ that the program may include
# (services.h, and the card's access state that its inline paths answer from).
set(TORV2_SERVICES_HEADERS platform/services.h platform/pc/card_access.h platform/dos/records.h)
set(TORV2_MACHINE_HEADERS platform/services.h platform/system.h)
# The native host's backends of DOS, built only where there are subprocesses.
set(TORV2_DOS_HOST_SOURCES platform/dos/image_drive.cpp platform/dos/print_spooler.cpp platform/dos/host_backends.cpp)

# Name, then the paths under src/ its view holds.
set(TORV2_VIEW_NAMES program pc firmware dos shell machine host)
set(TORV2_VIEW_program ${TORV2_PROGRAM_FOLDERS} ${TORV2_SERVICES_HEADERS})
set(TORV2_VIEW_pc platform/pc)
set(TORV2_VIEW_firmware platform/pc platform/firmware)
set(TORV2_VIEW_dos platform/services.h platform/pc platform/firmware platform/dos)
set(TORV2_VIEW_shell platform/services.h platform/pc platform/firmware platform/dos platform/shell)
set(TORV2_VIEW_machine ${TORV2_MACHINE_HEADERS} platform/pc platform/firmware platform/dos platform/shell)
set(TORV2_VIEW_host platform)
# Which view each folder of src/ is compiled against (the first match wins), for the layout test.
set(TORV2_VIEW_OF_FOLDERS
  "platform/host/=host" "platform/pc/=pc" "platform/firmware/=firmware" "platform/dos/=dos"
  "platform/shell/=shell" "platform/=machine")
foreach(folder ${TORV2_PROGRAM_FOLDERS})
  list(APPEND TORV2_VIEW_OF_FOLDERS "${folder}/=program")
endforeach()

# The layout test reads the lists above and nothing more.
if(TORV2_LAYOUT_LISTS_ONLY)
  return()
endif()

# torv2_view(NAME PATH...): ${TORV2_VIEWS}/NAME holds a link to src/PATH for each PATH.
function(torv2_view name)
  set(view ${TORV2_VIEWS}/${name})
  file(REMOVE_RECURSE ${view})
  foreach(path ${ARGN})
    get_filename_component(parent ${view}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${TORV2_ROOT}/src/${path} ${view}/${path} SYMBOLIC)
  endforeach()
endfunction()
foreach(view ${TORV2_VIEW_NAMES})
  torv2_view(${view} ${TORV2_VIEW_${view}})
endforeach()

# torv2_sources(VAR FOLDER...): every .cpp under the folders, found afresh at each build.
function(torv2_sources var)
  set(patterns)
  foreach(folder ${ARGN})
    list(APPEND patterns ${TORV2_ROOT}/src/${folder}/*.cpp)
  endforeach()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${patterns})
  set(${var} ${found} PARENT_SCOPE)
endfunction()

torv2_sources(TORV2_PROGRAM_SOURCES ${TORV2_PROGRAM_FOLDERS})
torv2_sources(TORV2_PC_SOURCES platform/pc)
torv2_sources(TORV2_FIRMWARE_SOURCES platform/firmware)
torv2_sources(TORV2_DOS_SOURCES platform/dos)
set(TORV2_DOS_HOST_FILES)
foreach(path ${TORV2_DOS_HOST_SOURCES})
  list(APPEND TORV2_DOS_HOST_FILES ${TORV2_ROOT}/src/${path})
endforeach()
list(REMOVE_ITEM TORV2_DOS_SOURCES ${TORV2_DOS_HOST_FILES})
torv2_sources(TORV2_SHELL_SOURCES platform/shell)
# The services and the composition: the files right in platform/.
file(GLOB TORV2_MACHINE_TOP_SOURCES CONFIGURE_DEPENDS ${TORV2_ROOT}/src/platform/*.cpp)
# The host: the command line and its helpers, the headless runner and everything else under
# host/ but the two front ends' own folders, and the page's key table (plain C++, tested
# natively); each front end's own files are added by its build (window/ natively, the rest of
# web/ in the page).
torv2_sources(TORV2_HOST_SOURCES platform/host)
list(FILTER TORV2_HOST_SOURCES EXCLUDE REGEX "/src/platform/host/(window|web)/")
list(APPEND TORV2_HOST_SOURCES ${TORV2_ROOT}/src/platform/host/web/dom_keys.cpp)
torv2_sources(TORV2_WEB_SOURCES platform/host/web)
list(REMOVE_ITEM TORV2_WEB_SOURCES ${TORV2_ROOT}/src/platform/host/web/dom_keys.cpp)

# torv2_part(TARGET VIEW SOURCE...): a static library of the sources compiled against the view.
function(torv2_part target view)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PRIVATE ${TORV2_VIEWS}/${view})
endfunction()

# The machine's parts, in the order they stand on each other; mspack is the decompression
# library EXPAND uses (an imported or stand-in target the build defines before this).
macro(torv2_machine_parts)
  torv2_part(torv2_pc pc ${TORV2_PC_SOURCES})
  torv2_part(torv2_firmware firmware ${TORV2_FIRMWARE_SOURCES})
  target_link_libraries(torv2_firmware PUBLIC torv2_pc)
  torv2_part(torv2_dos dos ${TORV2_DOS_SOURCES})
  target_link_libraries(torv2_dos PUBLIC torv2_firmware torv2_pc torv2::mspack)
  torv2_part(torv2_shell shell ${TORV2_SHELL_SOURCES})
  target_link_libraries(torv2_shell PUBLIC torv2_dos)
  torv2_part(torv2_machine machine ${TORV2_MACHINE_TOP_SOURCES})
  target_link_libraries(torv2_machine PUBLIC torv2_shell torv2_dos torv2_firmware torv2_pc)
  torv2_part(torv2_program program ${TORV2_PROGRAM_SOURCES})
  target_link_libraries(torv2_program PUBLIC torv2_machine)
endmacro()
