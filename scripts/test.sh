#!/usr/bin/env bash
# Builds Pagemoor and runs the whole test suite (installing what is missing). With CI=true, or
# with --sanitize, the suite runs a second time under AddressSanitizer and
# UndefinedBehaviorSanitizer in a build tree of its own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/ensure-deps.sh"

"$root/scripts/check-format.sh"

jobs="$(nproc)"
run_suite() {
    local build_dir="$1"
    shift
    "$root/scripts/build.sh" "$build_dir" "$@"
    (cd "$build_dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 900)
}

run_suite "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ "${CI:-}" = "true" ] || [ "${1:-}" = "--sanitize" ]; then
    run_suite "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DPAGEMOOR_SANITIZE=ON
fi
