#!/usr/bin/env bash
# Checks the Debian packages of atsreport as a plant installs them: their dependencies resolve on
# this machine (apt's simulation, nothing installed), and unpacked into a clean folder the tool
# runs, a host program builds against the library through find_package(atsreport) and through
# pkg-config, and, with python3-atsreport, Debian's python3 imports the module from there and
# reads the demo station with it.
#
# Usage: check-package.sh PACKAGE.deb BUILD_DIR [PYTHON_PACKAGE.deb]
set -euo pipefail
deb=$(realpath "$1")
build=$(realpath "$2")
python_deb=${3:+$(realpath "$3")}
source=$(cd "$(dirname "$0")/.." && pwd)

apt-get install --simulate --no-install-recommends "$deb" ${python_deb:+"$python_deb"} >/dev/null

clean=$(mktemp -d)
trap 'rm -rf "$clean"' EXIT
dpkg-deb -x "$deb" "$clean/root"
python_check=()
if [[ -n $python_deb ]]; then
  dpkg-deb -x "$python_deb" "$clean/root"
  # The interpreter and the folder the package's dependencies and files name.
  python_check=(-DPYTHON=/usr/bin/python3 -DPYTHON_SITE=lib/python3/dist-packages)
fi
cmake -DSOURCE_DIR="$source" -DBINARY_DIR="$build" -DWORK_DIR="$clean/work" \
  -DPREFIX="$clean/root/usr" "${python_check[@]}" -P "$source/tests/package/run.cmake"
echo "check-package: $(basename "$deb") installs, and its tool, CMake package and pkg-config file work"
if [[ -n $python_deb ]]; then
  echo "check-package: $(basename "$python_deb") installs, and /usr/bin/python3 imports atsreport from it"
fi
