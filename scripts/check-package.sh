#!/usr/bin/env bash
# Checks the Debian packages of atsreport as a plant installs them: their dependencies resolve on
# this machine (apt's simulation, nothing installed), and unpacked into a clean folder the tool
# runs, a host program builds against the library through find_package(atsreport) and through
# pkg-config, and, with python3-atsreport, Debian's python3 imports the module from there and
# reads the demo station with it. The web server's service comes in the package (its unit, its
# options file as a conffile, the maintainer scripts), and installing the package with dpkg, in a
# private mount namespace that leaves this machine as it is, creates its user and enables nothing.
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

fail() {
  echo "check-package: $*" >&2
  exit 1
}
unit=lib/systemd/system/atsreport-serve.service
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in "./$unit" ./etc/default/atsreport; do
  grep -qxF "$f" <<<"$contents" || fail "$(basename "$deb") does not hold ${f#.}"
done
if grep -q '^\./etc/systemd/' <<<"$contents"; then
  fail "$(basename "$deb") enables a unit by itself: $(grep '^\./etc/systemd/' <<<"$contents")"
fi
[[ $(dpkg-deb -I "$deb" conffiles) == /etc/default/atsreport ]] ||
  fail "the conffiles of $(basename "$deb") are not /etc/default/atsreport: $(dpkg-deb -I "$deb" conffiles)"
dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -qE '^ *adduser( |$)' ||
  fail "postinst runs adduser, which Depends does not name"
dpkg-deb -e "$deb" "$clean/control"
for s in postinst prerm postrm; do
  [[ -x $clean/control/$s ]] || fail "no executable $s in $(basename "$deb")"
done
# The example in the options file, as the tool's server takes it.
example=$(sed -n 's/^#ATSREPORT_SERVE_ARGS="\(.*\)"$/\1/p' "$clean/root/etc/default/atsreport")
[[ -n $example ]] || fail "/etc/default/atsreport has no example of ATSREPORT_SERVE_ARGS"
if serve_help=$("$clean/root/usr/bin/atsreport" serve --help 2>/dev/null); then
  while read -r o; do
    grep -q -- "$o" <<<"$serve_help" || fail "the example in /etc/default/atsreport has $o, which serve does not take"
  done < <(grep -o -- '--[a-z-]*' <<<"$example")
else
  echo "check-package: this tool has no serve command: the options of the example were not checked"
fi
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" bash "$source/tests/package/install_check.sh" "$deb"
if [[ -n $python_deb ]]; then
  echo "check-package: $(basename "$python_deb") installs, and /usr/bin/python3 imports atsreport from it"
fi
