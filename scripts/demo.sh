#!/usr/bin/env bash
# Runs the atsreport tool on the demo data root.
set -euo pipefail
build=${1:-build/default}
tool=$build/cli/atsreport
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
echo "== atsreport paths (empty data root $root)"
"$tool" --root "$root" paths --tp Demo
