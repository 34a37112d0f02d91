# Read by cpack before it packs: a Debian package installs below /usr, and the
# files that name the installed medium (setup's desktop entry, the manual
# page) must have been made for that prefix.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The Debian package needs a build for the prefix /usr, not "
                      "${CPACK_PACKAGING_INSTALL_PREFIX}: configure it with -DCMAKE_INSTALL_PREFIX=/usr.")
endif()
