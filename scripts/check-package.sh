#!/usr/bin/env bash
# Checks a Debian package of atsreport as a plant installs it: its dependencies resolve on this
# machine (apt's simulation, nothing installed), and unpacked into a clean folder its tool runs
# and a host program builds against it through find_package(atsreport) and through pkg-config.
#
# Usage: check-package.sh PACKAGE.deb BUILD_DIR
set -euo pipefail
deb=$(realpath "$1")
build=$(realpath "$2")
source=$(cd "$(dirname "$0")/.." && pwd)

apt-get install --simulate --no-install-recommends "$deb" >/dev/null

clean=$(mktemp -d)
trap 'rm -rf "$clean"' EXIT
dpkg-deb -x "$deb" "$clean/root"
cmake -DSOURCE_DIR="$source" -DBINARY_DIR="$build" -DWORK_DIR="$clean/work" \
  -DPREFIX="$clean/root/usr" -P "$source/tests/package/run.cmake"
echo "check-package: $(basename "$deb") installs, and its tool, CMake package and pkg-config file work"
