# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts: the version and the names of the package files,
# read one way wherever they are needed.

# project_version FILE: the X.Y.Z of `project(dacfg VERSION X.Y.Z` in FILE
# (a CMakeLists.txt; - for standard input); nothing when there is none.
project_version() {
  sed -n 's/^project(dacfg VERSION \([0-9][0-9.]*\).*/\1/p' "$1"
}

# changelog_field FIELD FILE: FIELD (Version, Maintainer, Timestamp...) of
# the latest entry of FILE (a debian/changelog; - for standard input).
changelog_field() {
  dpkg-parsechangelog -l "$2" -S "$1"
}

# package_file NAME DEBIAN_VERSION ARCH SUFFIX: the name dpkg-buildpackage
# gives a file of package NAME, NAME_VERSION_ARCH.SUFFIX, where VERSION is
# DEBIAN_VERSION without its epoch.
package_file() {
  printf '%s_%s_%s.%s\n' "$1" "${2#*:}" "$3" "$4"
}
