#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Pagemoor need, when any
# is missing. Sourced by start.sh and test.sh.
set -euo pipefail

PAGEMOOR_PACKAGES=(
    g++ cmake ninja-build ccache pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev
    libpoppler-qt6-dev libpoppler-private-dev poppler-utils poppler-data
    libspdlog-dev qpdf python3
    fonts-urw-base35 fonts-dejavu-core
    # The fullwidth plus of the viewer page's "Add File(s)" button: DejaVu lacks it.
    fonts-wqy-microhei
    # The window frame's test on an X server of its own under a window manager, which it reads
    # back with xwininfo and xprop.
    xvfb openbox x11-utils
)

missing=()
for package in "${PAGEMOOR_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo_cmd=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi

# Compiler cache outside the clone, so repeated builds on one machine stay quick.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/pagemoor-ccache}"
mkdir -p "$CCACHE_DIR"
