# Installing and packaging: the program, its sample driver disk, the manual page and the
# documents, and a Debian package built by CPack.


include(GNUInstallDirs)

install(TARGETS torv2util RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(TORV2_INSTALLED_BINARIES ${CMAKE_INSTALL_BINDIR}/torv2util)
# The window module, in the package's own library folder, where the program looks for it
# (<bin>/../${TORV2_LIBRARY_DIR}); a module, so not executable.
if(TORV2_WINDOW)
  install(TARGETS torv2util-window LIBRARY DESTINATION ${TORV2_LIBRARY_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND TORV2_INSTALLED_BINARIES ${TORV2_LIBRARY_DIR}/torv2util-window.so)
endif()
# A stripping install (CPack's) also drops the compilers' .comment notes, as Debian's packages do.
if(CMAKE_OBJCOPY)
  foreach(binary ${TORV2_INSTALLED_BINARIES})
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${binary}\")
    endif()")
  endforeach()
endif()
# The program looks for the disk at <bin>/../share/torv2util/disk.
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/disk/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/torv2util/disk
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE)

# The manual page goes in compressed, as Debian installs them; rebuilt whenever it changes.
# (No VERBATIM: the output is the shell's redirection.)
set(TORV2_MAN_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/docs/torv2util.1)
set(TORV2_MAN_PAGE_GZ ${CMAKE_CURRENT_BINARY_DIR}/torv2util.1.gz)
add_custom_command(
  OUTPUT ${TORV2_MAN_PAGE_GZ}
  COMMAND gzip -9 -n -c ${TORV2_MAN_PAGE} > ${TORV2_MAN_PAGE_GZ}
  DEPENDS ${TORV2_MAN_PAGE})
add_custom_target(torv2util_man ALL DEPENDS ${TORV2_MAN_PAGE_GZ})
add_dependencies(torv2util torv2util_man)
install(FILES ${TORV2_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The changelog of a native package, compressed as Debian installs it.
set(TORV2_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${TORV2_CHANGELOG_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${TORV2_CHANGELOG_GZ}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
add_custom_target(torv2util_changelog ALL DEPENDS ${TORV2_CHANGELOG_GZ})
add_dependencies(torv2util torv2util_changelog)

# The README too: Debian compresses every document in /usr/share/doc larger than 4 KB.
set(TORV2_README_GZ ${CMAKE_CURRENT_BINARY_DIR}/README.md.gz)
add_custom_command(
  OUTPUT ${TORV2_README_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/README.md > ${TORV2_README_GZ}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
add_custom_target(torv2util_readme ALL DEPENDS ${TORV2_README_GZ})
add_dependencies(torv2util torv2util_readme)

install(FILES ${TORV2_README_GZ} ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/pc/FONT-LICENSE
              ${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright ${TORV2_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/torv2util)

# The desktop: a menu entry, the pointer as its icon, and the AppStream description.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/torv2util.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48x48 256x256)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons/${size}/torv2util.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/io.github.torv2util.torv2util.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME torv2util)

# Debian package: torv2util_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torv2util)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TORV2 Drivers Utility developers <torv2util@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "TORV2 VGA card Drivers Utility on a simulated PC")
# Lines of the long description stay within 79 columns (dpkg indents each by one).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The Drivers Utility of the TORV2 VGA card, a full-screen 640x480 16-colour\n\
program, running on a simulated PC with the card: it shows the driver disk's\n\
READMEs, copies drivers into application directories and shows the system\n\
and video status. It runs in a window, or headless from a script.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The shared libraries (SDL2, libpng, libmspack, the C++ runtime) are found by dpkg-shlibdeps
# when it is there; mtools is a program the disk images need, so it is named here.
find_program(TORV2_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TORV2_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "mtools")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libpng16-16, libmspack0, mtools")
endif()
# qemu-img and qemu-io read and write the disks of emulators and virtual machines (qcow2, VDI,
# VMDK, dynamic VHD); raw images and folders need them not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qemu-utils")
# PRINT and the PRN device hand files to lp, which CUPS's client programs bring.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
include(CPack)

# The package test: builds the package once from this build and checks it with lintian,
# desktop-file-validate and appstreamcli (skipped where they are missing). Sanitizer and
# fuzzing builds are never packaged.
if(NOT TORV2_SANITIZE AND NOT TORV2_FUZZ)
  add_test(NAME package_lints_clean
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/check_package.sh
                   ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/test-output/package)
  set_tests_properties(package_lints_clean PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
