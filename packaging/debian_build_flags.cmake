# The compiler and linker flags a Debian build uses (dpkg-buildflags, with
# every hardening feature: stack protector, _FORTIFY_SOURCE, RELRO and
# -z now; PIE is the compiler's default on Debian), for an optimised build:
# the one ./scripts/build.sh makes. (The package's build gets the same flags
# from debhelper, and turns this off: debian/rules.) The flags
# are asked for in the source folder, so that its path is mapped to "." in
# what the compiler writes (-ffile-prefix-map) and no program holds the path
# of the machine it was built on. -DPEL_DEBIAN_BUILD_FLAGS=OFF leaves them
# out (the sanitized build has its own).
option(PEL_DEBIAN_BUILD_FLAGS "Build with the flags of dpkg-buildflags (hardening)" ON)
find_program(PEL_DPKG_BUILDFLAGS dpkg-buildflags)
if(PEL_DEBIAN_BUILD_FLAGS AND PEL_DPKG_BUILDFLAGS AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${PEL_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
elseif(PEL_DEBIAN_BUILD_FLAGS AND NOT PEL_DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found (Debian package dpkg-dev): building without Debian's hardening flags")
endif()
