#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the benchmarks and the demo need.
# Runs apt-get update only when something is missing; quick when all is present.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
          qt6-base-dev qt6-svg-dev qt6-declarative-dev libgl-dev
          libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev zlib1g-dev
          qt6-tools-dev fonts-dejavu-core xvfb xclip xdotool python3-ezdxf
          qt6-httpserver-dev qt6-websockets-dev libjs-leaflet chromium curl)
# --bench adds the peers that bench/run-all.sh measures against (Mapnik, GDAL's C++ API
# and its tools); the build and the tests never need them.
if [ "${1:-}" = "--bench" ]; then
  packages+=(python3-mapnik libgdal-dev gdal-bin)
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "setup: installing ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
