#!/usr/bin/env bash
# Builds and runs a soak test against the simulated processor (not part of the test
# suite). The device link: 10 minutes in Live with heartbeats and a steady stream of live
# edits, then 100 connect/disconnect cycles over Bluetooth serial and over USB HID. The
# whole window (--window): the real window driven for 100 cycles after a warm-up (connect
# and tour every page, disconnect, the About card, the update prompt, stage and preview
# presets). Both print open descriptors, threads and memory along the way; exit code 1
# when they grew (private memory by more than 8 MiB) or a step misbehaved.
#
#   bash tools/run-soak.sh [--live-seconds N] [--cycles N] [--edit-interval-ms N]
#   bash tools/run-soak.sh --window [--cycles N] [--warm-up N] [--report-every N]
#
#   T388_SANITIZE=1   run it in the AddressSanitizer build (build-asan) instead
#
# Under AddressSanitizer freed memory is held in a quarantine (to catch uses after free);
# that alone grows private memory by tens of MiB in minutes, so the soak turns it off and
# the growth it measures is what the program holds. Leaks are still reported at exit.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/install-deps.sh"
if [ "${T388_SANITIZE:-0}" = 1 ]; then
  build="${T388_BUILD_DIR:-$here/build-asan}"
  extra=(-DT388_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS="quarantine_size_mb=0:thread_local_quarantine_size_kb=0:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export LSAN_OPTIONS="suppressions=$here/tests/sanitizer/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
else
  build="${T388_BUILD_DIR:-$here/build-tests}"
  extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
cmake -S "$here" -B "$build" -G Ninja "${extra[@]}" >/dev/null
if [ "${1:-}" = --window ]; then
  shift
  cmake --build "$build" --target t388-window-soak
  # The window needs an X server (the EQ curves draw only there): a virtual one when
  # there is no display.
  if [ -n "${DISPLAY:-}" ]; then
    exec "$build/tests/t388-window-soak" "$@"
  fi
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$build/tests/t388-window-soak" "$@"
fi
cmake --build "$build" --target t388-soak
exec "$build/tests/t388-soak" "$@"
