#!/usr/bin/env bash
# Installs what the studio needs, builds it and starts it.
#   --headless   run inside a virtual X server (Xvfb) when there is no display
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/install-deps.sh"
build="${T388_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DT388_BUILD_TESTS=OFF -DT388_BUILD_BENCH=OFF
cmake --build "$build" --target velquart-t388
args=()
headless=0
for a in "$@"; do
  if [ "$a" = "--headless" ]; then headless=1; else args+=("$a"); fi
done
if [ "$headless" = 1 ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/velquart-t388" "${args[@]}"
fi
exec "$build/velquart-t388" "${args[@]}"
