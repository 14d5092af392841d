# The libraries the page carries, built with emscripten from Debian's source packages kept in
# third_party/ (each with its licence and Debian's copyright file): libmspack for EXPAND, linked
# into the program, and mtools as a module of its own that the page runs once per command, as
# the native program runs it as a process. The archives are unpacked into the build folder when
# the build is configured, and our patches (for the emscripten target) applied there.
set(THIRD_PARTY ${ROOT}/third_party)
set(UNPACKED ${CMAKE_BINARY_DIR}/third_party)

# Unpacks archive into UNPACKED/folder once and applies the patches given, in order.
function(torv2_unpack archive folder)
  set(stamp ${UNPACKED}/${folder}.unpacked)
  if(EXISTS ${stamp} AND NOT ${archive} IS_NEWER_THAN ${stamp})
    return()
  endif()
  file(REMOVE_RECURSE ${UNPACKED}/${folder})
  file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${UNPACKED})
  if(NOT IS_DIRECTORY ${UNPACKED}/${folder})
    message(FATAL_ERROR "${archive} does not unpack into ${folder}")
  endif()
  foreach(patch IN LISTS ARGN)
    execute_process(COMMAND patch -p1 --forward --silent -i ${patch}
                    WORKING_DIRECTORY ${UNPACKED}/${folder} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${patch} does not apply to ${folder}")
    endif()
  endforeach()
  file(TOUCH ${stamp})
endfunction()

# ------------------------------------------------------------------ libmspack 0.11

torv2_unpack(${THIRD_PARTY}/libmspack/libmspack_0.11.orig.tar.gz libmspack-0.11alpha)
set(MSPACK ${UNPACKED}/libmspack-0.11alpha/mspack)
# EXPAND reads SZDD files only: the SZDD decompressor, its LZSS decoder and the default system.
add_library(mspack_web STATIC ${MSPACK}/system.c ${MSPACK}/szddd.c ${MSPACK}/lzssd.c)
target_include_directories(mspack_web SYSTEM PUBLIC ${MSPACK})
target_compile_options(mspack_web PRIVATE -Os -w)

# ------------------------------------------------------------------- mtools 4.0.32

set(MTOOLS_DIR mtools-4.0.33-1+really4.0.32)
torv2_unpack(${THIRD_PARTY}/mtools/mtools_4.0.33-1+really4.0.32.orig.tar.bz2 ${MTOOLS_DIR}
             ${THIRD_PARTY}/mtools/emscripten-config.patch)
set(MTOOLS ${UNPACKED}/${MTOOLS_DIR})
# The objects of the mtools program, as its Makefile lists them (OBJS1).
set(MTOOLS_OBJECTS buffer charsetConv codepages config copyfile devices dirCache directory direntry
    expand fat fat_free file file_name filter floppyd_io force_io hash init lba llong lockdev match
    mainloop mattrib mbadblocks mcat mcd mclasserase mcopy mdel mdir mdoctorfat mdu mformat minfo misc
    missFuncs mk_direntry mlabel mmd mmount mmove mpartition mshortname mshowfat mzip mtools offset
    old_dos open_image patchlevel partition plain_io precmd privileges remap scsi_io scsi signal stream
    streamcache subdir swap unixdir tty vfat xdf_io strtonum)
list(TRANSFORM MTOOLS_OBJECTS PREPEND ${MTOOLS}/)
list(TRANSFORM MTOOLS_OBJECTS APPEND .c)
add_executable(mtools_web ${MTOOLS_OBJECTS})
set_target_properties(mtools_web PROPERTIES OUTPUT_NAME mtools SUFFIX ".js")
target_include_directories(mtools_web PRIVATE ${MTOOLS})
# No OS_ name: mtools then uses no floppy-drive ioctls of any system.
target_compile_definitions(mtools_web PRIVATE HAVE_CONFIG_H SYSCONFDIR="/etc")
target_compile_options(mtools_web PRIVATE -Os -fno-strict-aliasing -w)
# One module, instantiated anew for every command: fresh memory and file system each time, the
# command's arguments to main, its exit status back (page.js, torv2RunTool). Its WebAssembly is
# compiled once, by the page (mtools.wasm goes into the page as base64, beside mtools.js).
target_link_options(mtools_web PRIVATE
  -Os
  -sMODULARIZE=1
  -sEXPORT_NAME=torv2Mtools
  -sENVIRONMENT=web
  -sWASM_ASYNC_COMPILATION=0
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain','ENV']")
add_custom_command(TARGET mtools_web POST_BUILD
  COMMAND base64 -w0 ${CMAKE_CURRENT_BINARY_DIR}/mtools.wasm > ${CMAKE_CURRENT_BINARY_DIR}/mtools.wasm.b64
  VERBATIM)
