#!/bin/sh
# The processor time the live editor takes: spectrel-host shows the plug-in's
# editor (the factory skin, 960 x 560, refreshing at 50 Hz) on an Xvfb server
# of its own while the built-in signal streams in real time; after a few
# seconds the run time of the process's threads is read from /proc over a
# window of seconds, and printed as a share of one core.
#
#   bench/live_editor_cpu.sh BUILD_DIR [DISPLAY_NUMBER] [CORE] [SECONDS]
#
# BUILD_DIR holds tools/spectrel-host (a release build); the display number
# defaults to 150, the core (taskset) to 5, the window to 20 s. Compare two
# builds by running them alternately on the same core, a few times each.
set -eu

build=${1:?usage: live_editor_cpu.sh BUILD_DIR [DISPLAY_NUMBER] [CORE] [SECONDS]}
display=${2:-150}
core=${3:-5}
window=${4:-20}
host="$build/tools/spectrel-host"
[ -x "$host" ] || { echo "live_editor_cpu: no $host" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "live_editor_cpu: Xvfb is missing" >&2; exit 2; }

Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
host_pid=
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  # The display is free again only once its server has gone.
  wait "$server" 2>/dev/null || true
}
trap cleanup EXIT INT TERM
sleep 1

warmup=3
DISPLAY=":$display" taskset -c "$core" "$host" --editor --seconds $((warmup + window + 5)) >/dev/null 2>&1 &
host_pid=$!
sleep "$warmup"

# The run time of every thread of the process, in nanoseconds, from the
# scheduler's own accounts (/proc/PID/task/*/schedstat): the user and system
# ticks of /proc/PID/stat are sampled at the timer tick, and a process that
# wakes every few milliseconds is charged whole ticks or none by the phase of
# its wake-ups against the tick, which scatters them by half and more.
runtime() {
  [ -d "/proc/$host_pid" ] ||
    { echo "live_editor_cpu: spectrel-host ended early (no display?)" >&2; exit 1; }
  cat /proc/"$host_pid"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%.0f", sum }'
}
first=$(runtime)
sleep "$window"
last=$(runtime)
awk -v first="$first" -v last="$last" -v s="$window" \
  'BEGIN { printf "live editor: %.1f %% of a core (%.0f ms of run time in %d s)\n", (last - first) / 1e7 / s, (last - first) / 1e6, s }'
