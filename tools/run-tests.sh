#!/usr/bin/env bash
# Installs what the tests need, builds the studio with its tests and runs every test
# inside a virtual X server (rendering tests need xcb; the rest run offscreen).
#   T388_SANITIZE=1   build and run the suite with AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/install-deps.sh"
sanitize="${T388_SANITIZE:-0}"
if [ "$sanitize" = 1 ]; then
  build="${T388_BUILD_DIR:-$here/build-asan}"
  extra=(-DT388_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
else
  build="${T388_BUILD_DIR:-$here/build-tests}"
  extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
# The test build points every network host at closed loopback ports, so nothing a test
# starts can leave this machine; tests that need a server start their own and say so.
hosts=(-DT388_RELEASE_API_HOST=127.0.0.1:9 -DT388_RAW_CONTENT_HOST=127.0.0.1:9
       "-DT388_RELEASE_ASSET_HOSTS=127.0.0.2:9;127.0.0.3:9;127.0.0.4:9;127.0.0.5:9")
# Status lines are left out: Qt's package files look for optional keyboard-layout
# (xkbcommon) headers the studio does not use and report "Could NOT find XKB".
cmake -S "$here" -B "$build" -G Ninja --log-level=NOTICE "${extra[@]}" "${hosts[@]}"
cmake --build "$build"
cd "$build"
jobs=$(nproc)
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" ctest --output-on-failure --timeout 900 -j "$jobs"
