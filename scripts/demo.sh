#!/usr/bin/env bash
# Writes the demo data root and runs the atsreport tool on it.
set -euo pipefail
build=${1:-build/default}
tool=$build/cli/atsreport
root=$build/demo-root
rm -rf "$root"
"$build/make_demo_root" "$root"

run() {
  echo
  echo "\$ atsreport $*"
  "$tool" "$@"
}
run --root "$root" paths --tp Demo
run --root "$root" catalogue
run --root "$root" catalogue Voltage
run --root "$root" types
run --root "$root" --json catalogue Burn-in
run prg "$root/Program/Demo.prg"
