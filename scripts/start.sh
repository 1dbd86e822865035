#!/usr/bin/env bash
# Builds Pagemoor (installing what is missing) and starts it with the given files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/ensure-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Pagemoor is built, but no display is available to show its window." >&2
    echo "Run it from a desktop session, set DISPLAY, or try: xvfb-run $0 $*" >&2
    exit 1
fi
exec "$root/build/bin/pagemoor" "$@"
