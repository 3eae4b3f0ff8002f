# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by run.sh and package.sh: configure_release WHO configures
# build-release/ with the release preset (CMakePresets.json: dpkg-buildflags'
# hardened flags) and the caller's CXXFLAGS and LDFLAGS, given again on each
# run since CMake reads them from the environment only when a build directory
# is new (CPPFLAGS it reads on each run: cmake/build_flags.cmake). Quiet
# unless it fails. Needs $repo and run_quietly (packages.sh).

configure_release() {
  # shellcheck disable=SC2154 # $repo is the calling script's
  run_quietly "$1" cmake -S "$repo" --preset release \
    -DCMAKE_CXX_FLAGS="${CXXFLAGS:-}" -DCMAKE_EXE_LINKER_FLAGS="${LDFLAGS:-}"
}
