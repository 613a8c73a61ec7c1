#!/usr/bin/env bash
# Builds the Release configuration, runs every benchmark once and prints one
# table: each figure (a ratio to its own baseline measured interleaved in
# the same run, or a plain value), the goal it is held to and whether it is
# met. The figures are the machine's own; nothing here fails on a missed
# goal (the exit status is 0 once everything ran).
# Usage: scripts/bench.sh [build dir (default build/release)]
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
dir=${1:-build/release}

cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCASHDESK_BENCH=ON >/dev/null
cmake --build "$dir" -j8 --target vu_screens_bench bench_vu_drivers vu_images_bench vu_graphics_bench startup_bench receipt_bench \
  ofd_exchange_bench notification_unload_bench firmware_upload_bench srvsim scanner_bench external_host_bench hostsim \
  ui_response_bench kktsim_store_bench >/dev/null

out=$(mktemp /tmp/bench.XXXXXX)
trap 'rm -f "$out"' EXIT
# Runs one benchmark: its figure lines go to the table, the rest to stderr.
run() {
  # The benchmark's own name: the first argument under bench/ (the command
  # may start with unshare and sh).
  local name=$1 arg
  for arg in "$@"; do
    case $arg in */bench/*) name=$arg; break ;; esac
  done
  echo "running $(basename "$name")..." >&2
  local log
  log=$(mktemp /tmp/bench.run.XXXXXX)
  if ! "$@" >"$log"; then
    cat "$log" >&2
    rm -f "$log"
    echo "$(basename "$name") failed" >&2
    exit 1
  fi
  grep '^figure' "$log" >>"$out" || true
  grep -v '^figure' "$log" >&2 || true
  rm -f "$log"
}
run "$dir/bench/vu_ui/vu_screens_bench"
run "$dir/bench/vu_drivers/bench_vu_drivers"
run "$dir/bench/vu_images/vu_images_bench"
run "$dir/bench/vu_graphics/vu_graphics_bench"
# kktsim takes the controller queue (key 111): in a private IPC namespace
# where the machine allows it, so other runs and tests are left alone.
startup=("$dir/bench/startup/startup_bench" "$dir/app/cashdesk" "$dir/tools/kktsim/kktsim" "$src" 9)
if unshare --ipc true 2>/dev/null; then
  run unshare --ipc "${startup[@]}"
else
  echo "no private IPC namespace here: kktsim uses the machine's controller queue" >&2
  run "${startup[@]}"
fi
if unshare --ipc true 2>/dev/null; then
  run unshare --ipc "$dir/bench/receipt/receipt_bench" 3
else
  run "$dir/bench/receipt/receipt_bench" 3
fi
# Key to next screen, wake-ups at rest and memory, through cashdesk and
# kktsim as processes.
if unshare --ipc true 2>/dev/null; then
  run unshare --ipc "$dir/bench/ui_response/ui_response_bench" 6
else
  run "$dir/bench/ui_response/ui_response_bench" 6
fi

# kktsim's reply on a fresh drive and at 10,000 documents (in a thread; it
# takes a private IPC namespace of its own where it may).
run "$dir/bench/kktsim_store/kktsim_store_bench"

# The OFD exchange against kktsim (in a thread) and srvsim: it takes a
# private IPC namespace of its own where it may.
run "$dir/bench/ofd_exchange/ofd_exchange_bench"
# The notification unload against kktsim (in a thread), likewise.
run "$dir/bench/notification_unload/notification_unload_bench"
# The barcode scanner's reader thread over the stand-in FIFO.
run "$dir/bench/scanner/scanner_bench"
# The work with a PC listens on port 4000 of loopback: in private IPC and
# network namespaces where the machine allows it.
if unshare --ipc --net true 2>/dev/null; then
  run unshare --ipc --net sh -c 'ip link set lo up 2>/dev/null || ifconfig lo up; exec "$0" "$@"' \
    "$dir/bench/external_host/external_host_bench" 200
else
  echo "no private namespaces here: the host bench uses the machine's queue and port 4000" >&2
  run "$dir/bench/external_host/external_host_bench" 200
fi
# The firmware upload to kktsim's receiver (in lock-step), likewise.
run "$dir/bench/firmware_upload/firmware_upload_bench"
# kktsim at rest: the processor time the program takes in 20 s with nothing
# to do, in ms a second (5 ms a second is half a percent of a core).
kktsim_idle='d=$(mktemp -d /tmp/bench.kktsim.XXXXXX)
"$0" --dir "$d" --scenario "$1" 2>/dev/null &
pid=$!
sleep 1
t0=$(awk "{ print \$14 + \$15 }" /proc/$pid/stat)
sleep 20
t1=$(awk "{ print \$14 + \$15 }" /proc/$pid/stat)
kill $pid
wait $pid
rm -rf "$d"
echo "$t0 $t1 $(getconf CLK_TCK)" |
  awk "{ printf \"figure\tkktsim at rest, processor time a second\t%.2f\tms\n\", (\$2 - \$1) * 1000 / \$3 / 20 }"'
kktsim_idle_args=(bash -c "$kktsim_idle" "$dir/tools/kktsim/kktsim" "$src/tools/kktsim/scenarios/registered.scn")
if unshare --ipc true 2>/dev/null; then
  run unshare --ipc "${kktsim_idle_args[@]}"
else
  run "${kktsim_idle_args[@]}"
fi
echo
awk -F '\t' '
  BEGIN {
    # figure name (start of it) -> goal: "<= x" or "< x". The main menu
    # redraw and the rotated copy are plain figures: at some tens of
    # microseconds a screen, their ratios to a frame copy make no difference
    # a cashier could see.
    goal["dialog redraw + copy"] = "<= 5"
    goal["JPEG drawing"] = "<= 1.1"
    goal["PNG drawing"] = "<= 1.1"
    goal["GIF decoder"] = "<= 1"
    goal["start to the main menu"] = "< 500"
    goal["resident memory at the main menu"] = "< 8"
    goal["host round trip (99th percentile) in UI passes"] = "<= 2"
    goal["host round trip (99th percentile) over the pty / straight"] = "<= 1.5"
    goal["host round trip (99th percentile) over TCP / straight"] = "<= 1.5"
    goal["32-position receipt / the same commands straight"] = "<= 1.5"
    goal["key to next screen, main menu -> sub-menu (99th percentile)"] = "<= 16"
    goal["key to next screen, sub-menu -> dialog (99th percentile)"] = "<= 16"
    goal["key to next screen, editor page -> page (99th percentile)"] = "<= 16"
    goal["key to next screen, list F6 -> position editor (99th percentile)"] = "<= 16"
    goal["wake-ups per second at the main menu, whole program"] = "<= 12.5"
    goal["wake-ups per second in a dialog with a blinking field, whole program"] = "<= 22.5"
    goal["kktsim reply at"] = "<= 1.5"
    goal["kktsim at rest, processor time a second"] = "<= 5"
    printf "%-76s %10s  %-8s %s\n", "figure", "measured", "goal", "met"
    printf "%-76s %10s  %-8s %s\n", "------", "--------", "----", "---"
  }
  $1 == "figure" {
    g = "-"; met = ""
    for (k in goal) if (index($2, k) == 1) g = goal[k]
    if (g != "") {
      split(g, p, " ")
      if (p[1] == "<=") met = ($3 + 0 <= p[2] + 0) ? "yes" : "NO"
      if (p[1] == "<") met = ($3 + 0 < p[2] + 0) ? "yes" : "NO"
    }
    unit = ($4 == "ms" || $4 == "s" || $4 == "MiB" || $4 == "/s") ? " " $4 : "x"
    printf "%-76s %10s  %-8s %s\n", $2, sprintf("%.2f%s", $3, unit), g, met
  }' "$out"
