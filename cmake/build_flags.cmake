# SPDX-License-Identifier: MIT
# The compile and link flags of a Debian build, from dpkg-buildflags, with
# every hardening feature on (DEB_BUILD_MAINT_OPTIONS=hardening=+all):
# _FORTIFY_SOURCE, -fstack-protector-strong, -z relro, -z now and PIE.
# Included by the top-level CMakeLists.txt before any target when
# DACFG_BUILDFLAGS is on: the release preset (scripts/run.sh, and the
# install tree scripts/check_package.sh checks) and bench/run.sh. The
# Debian package's build leaves it off: debhelper passes dpkg-buildflags'
# flags to CMake itself.
#
# As in a Debian build, the caller keeps the last word: dpkg-buildflags reads
# the DEB_<FLAG>_SET/_STRIP/_APPEND/_PREPEND variables and DEB_BUILD_OPTIONS
# itself, and CPPFLAGS, CXXFLAGS and LDFLAGS from the environment come after
# its flags. Its -O2 is left out: the build type sets the optimisation.
find_program(DACFG_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DACFG_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "DACFG_BUILDFLAGS needs dpkg-buildflags (package dpkg-dev), "
    "or configure with -DDACFG_BUILDFLAGS=OFF")
endif()

function(dacfg_dpkg_buildflag flag out)
  # The environment's own CXXFLAGS and LDFLAGS are left to CMake (below), so
  # that they come after dpkg-buildflags' and are not given twice.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=${flag} DEB_BUILD_MAINT_OPTIONS=hardening=+all
      DEB_CXXFLAGS_MAINT_STRIP=-O2 ${DACFG_DPKG_BUILDFLAGS} --get ${flag}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE value
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

dacfg_dpkg_buildflag(CPPFLAGS DACFG_DPKG_CPPFLAGS)
dacfg_dpkg_buildflag(CXXFLAGS DACFG_DPKG_CXXFLAGS)
dacfg_dpkg_buildflag(LDFLAGS DACFG_DPKG_LDFLAGS)

# CMake takes CXXFLAGS and LDFLAGS from the environment into CMAKE_CXX_FLAGS
# and CMAKE_EXE_LINKER_FLAGS when a build directory is first configured;
# CPPFLAGS it never reads, so it is added here, after dpkg-buildflags' own.
string(STRIP "${DACFG_DPKG_CPPFLAGS} ${DACFG_DPKG_CXXFLAGS} $ENV{CPPFLAGS} ${CMAKE_CXX_FLAGS}"
  CMAKE_CXX_FLAGS)
string(STRIP "${DACFG_DPKG_LDFLAGS} ${CMAKE_EXE_LINKER_FLAGS}" CMAKE_EXE_LINKER_FLAGS)
# Position-independent executables (GCC on Debian makes them by default;
# this says so to any compiler).
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
message(STATUS "dpkg-buildflags: CXXFLAGS ${CMAKE_CXX_FLAGS}; LDFLAGS ${CMAKE_EXE_LINKER_FLAGS}")
