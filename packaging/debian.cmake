# The Debian binary package `pelmora`, made by CPack from this build:
#   cmake --build build --target package     ->  build/pelmora_<version>-1_<arch>.deb
# The programs are stripped in the package (the build keeps its debug
# information); dpkg-shlibdeps finds the libraries they need.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VENDOR "Pelmora")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_PACKAGE_CONTACT "Pelmora maintainers <maintainers@users.noreply.c-seed-725bcf39.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the libraries: the programs talk over the session bus, and their
# forms are laid out for the Liberation fonts that stand in for MS Sans Serif
# and Courier New.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "default-dbus-session-bus | dbus-session-bus, fonts-liberation")
# CPack indents the lines after the first (the synopsis) and writes an empty
# line as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "small plain-text editor suite
Pelmora is a small plain-text editor: the editor shows one window for each
document, and small programs save the most recent document, save it under a
chosen name, open a file in an Open window, or ask the running editor for a
blank page, all over a command link on the session bus.

The command pelmora opens files in the editor. The setup program puts the
suite's programs into the Pelmora folder of the Start menu of the machine the
programs see, which the desktop's application menu shows too.")
# Setup's desktop entry and the manual page name the installed medium of the
# prefix the build was configured for, so a package is only made from a build
# for /usr (checked by cpack).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_checks.cmake)
include(CPack)

# A stripped install (the package's) also loses the sections a Debian build
# strips from programs: .comment (the compilers' version strings) and .note.
# Install rules run in the order they are given, and this file comes last.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB programs \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PEL_INSTALL_MEDIUM_DIR}/*\"
                       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pelmora\")
    foreach(program IN LISTS programs)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note \"\${program}\"
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"objcopy could not strip \${program}\")
      endif()
    endforeach()
  endif()")
