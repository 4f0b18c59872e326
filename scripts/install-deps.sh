#!/bin/sh
# Installs the Debian 12 packages Gridwell needs to build, run and test.
# Idempotent: does nothing when every package is already present.
set -eu

PACKAGES="cmake ninja-build g++ make pkg-config
qt6-base-dev qt6-base-dev-tools libgl-dev
clang libclang-rt-14-dev clang-format
libshp-dev libproj-dev proj-data proj-bin
libgtest-dev libgmock-dev
mkgmap default-jre-headless default-jdk-headless unzip
fonts-liberation fonts-dejavu-core
gdal-bin libxml2-utils libxml2-dev python3 xvfb xauth time"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "Installing:$missing"
$SUDO apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
