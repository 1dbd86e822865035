#!/usr/bin/env bash
# build.sh BUILD_DIR [CMAKE_OPTIONS...]: configures once and builds incrementally with Ninja.
set -euo pipefail
build_dir="$1"
shift
if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S "$(dirname "$0")/.." -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
fi
cmake --build "$build_dir"
