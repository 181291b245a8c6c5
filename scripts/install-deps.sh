#!/usr/bin/env bash
# Installs what the build, tests, benchmarks and fuzzers need on a Debian machine.
# Idempotent: only packages that are missing are installed.
set -euo pipefail

# `install-deps.sh demo` installs only what the library, the tool and the demo data need.
demo_packages=(
  build-essential cmake ninja-build pkg-config
  libcli11-dev nlohmann-json3-dev libfmt-dev
  mdbtools-dev libglib2.0-dev libpq-dev zlib1g-dev
  libcpp-httplib-dev
)
packages=(
  "${demo_packages[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  mdbtools postgresql
  clang libclang-rt-14-dev clang-format
  openssl nodejs npm
  chromium
  python3-dev pybind11-dev python3-pybind11 python3-pandas python3-pytest
  python3-pyodbc odbc-mdbtools
)
if [[ ${1:-} == demo ]]; then
  packages=("${demo_packages[@]}")
fi
# `install-deps.sh package` adds what `make package` checks the package with.
if [[ ${1:-} == package ]]; then
  packages+=(lintian)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# A machine may already have node and npm from another source than Debian.
if command -v node >/dev/null && command -v npm >/dev/null; then
  tmp=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || tmp+=("$p"); done
  missing=("${tmp[@]+"${tmp[@]}"}")
fi

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests drive Debian's Chromium through puppeteer-core, pinned by tests/browser's
# lock file to the last release line that still runs on Debian 12's Node 18. No browser is
# downloaded. A stamp of the lock file it was installed from makes the next run a no-op.
install_puppeteer() {
  local dir stamp lock_sum
  dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/browser
  stamp=$dir/node_modules/.installed-from-lock
  lock_sum=$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)
  if [[ -f $stamp && $(<"$stamp") == "$lock_sum" ]] &&
    (cd "$dir" && node -e "require('puppeteer-core')" 2>/dev/null); then
    return
  fi
  echo "install-deps: installing puppeteer-core into tests/browser"
  (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  (cd "$dir" && node -e "require('puppeteer-core')")
  echo "$lock_sum" >"$stamp"
}
if [[ ${1:-} != demo ]]; then
  install_puppeteer
fi
