#!/usr/bin/env bash
# with-window-manager.sh PROGRAM [ARGS...]: runs PROGRAM on an X server of its own (Xvfb, one
# 1600 x 1000 screen, on a display number the server finds free, so that parallel runs never
# share one) managed by the openbox window manager, and stops both when PROGRAM ends, however it
# ends. Exits with PROGRAM's status.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 PROGRAM [ARGS...]" >&2
    exit 2
fi

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
program_pid=""

stop() {
    local pid="$1"
    if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
        wait "$pid" 2>/dev/null || true
    fi
}

cleanup() {
    stop "$program_pid"
    stop "$wm_pid"
    stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Each server tells its display number, and the window manager that it runs, through a pipe that
# is read with a bound: a server that fails to start ends the run instead of holding it.
mkfifo "$work/display" "$work/manager"
exec {display_fd}<>"$work/display"
exec {manager_fd}<>"$work/manager"

Xvfb -displayfd "$display_fd" -screen 0 1600x1000x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 60 -u "$display_fd" display || [ -z "$display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XAUTHORITY
# This display has no session bus. An address where nothing listens keeps the program off the
# user's bus, and keeps D-Bus from trying to start one for the display (which, with no launcher
# installed, leaks in libdbus and fails the sanitizer run).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"

# openbox runs its start-up command once it manages the screen. Its own files go to the work folder.
HOME="$work" XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" XDG_DATA_HOME="$work" \
    openbox --sm-disable --startup "sh -c 'echo running > \"$work/manager\"'" >"$work/openbox.log" 2>&1 &
wm_pid=$!
if ! read -r -t 60 -u "$manager_fd" _; then
    echo "openbox did not start:" >&2
    cat "$work/openbox.log" >&2
    exit 1
fi

"$@" {display_fd}>&- {manager_fd}>&- &
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=""
exit "$status"
