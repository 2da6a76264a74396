#!/usr/bin/env bash
# Installs what the studio needs, builds it together with the simulated processor
# (t388-sim) and starts it. Every other argument goes to the studio (see the README).
#   --headless   run inside a virtual X server (Xvfb) when there is no display
#   --with-sim   also start the simulated processor as the Bluetooth port COM200 (root only:
#                its port is the link /dev/rfcomm200); it ends when the studio ends
# CMAKE_BUILD_PARALLEL_LEVEL=N limits the build to N jobs; T388_BUILD_DIR picks the build folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${T388_BUILD_DIR:-$here/build}"
sim_link=/dev/rfcomm200

args=()
headless=0
with_sim=0
for a in "$@"; do
  case "$a" in
    --headless) headless=1 ;;
    --with-sim) with_sim=1 ;;
    *) args+=("$a") ;;
  esac
done

if [ "$with_sim" = 1 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "run-studio: --with-sim needs root. The studio lists only serial devices in /dev" \
         "(rfcomm, ttyUSB, ttyACM), so the simulator's pseudo-terminal must be linked as" \
         "$sim_link, and only root may create that link. Run: sudo bash tools/run-studio.sh --with-sim" >&2
    exit 2
  fi
  if [ -e "$sim_link" ] || [ -L "$sim_link" ]; then
    echo "run-studio: $sim_link already exists (a real Bluetooth binding, another simulator, or" \
         "a link left by a simulator that was killed); the simulator never replaces it." \
         "If it is a leftover, remove it (rm $sim_link) and start again." >&2
    exit 2
  fi
fi

bash "$here/tools/install-deps.sh" studio
echo "run-studio: building in $build (the first build takes several minutes; later ones only what changed)"
# Status lines are left out: Qt's package files look for optional keyboard-layout
# (xkbcommon) headers the studio does not use and report "Could NOT find XKB".
cmake -S "$here" -B "$build" -G Ninja --log-level=NOTICE -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DT388_BUILD_TESTS=OFF -DT388_BUILD_BENCH=OFF
cmake --build "$build" --target velquart-t388 t388-sim

runtime_dir=""
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  if [ -n "$runtime_dir" ]; then
    rm -rf "$runtime_dir"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Qt keeps per-user runtime files in XDG_RUNTIME_DIR; a root shell, su or a container often
# has none, and Qt then warns and falls back to a shared folder. Give it a private one.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime_dir=$(mktemp -d "${TMPDIR:-/tmp}/velquart-runtime.XXXXXX") # mode 0700
  export XDG_RUNTIME_DIR="$runtime_dir"
fi

if [ "$with_sim" = 1 ]; then
  "$build/tools/t388-sim" --link "$sim_link" &
  sim_pid=$!
  for _ in $(seq 50); do
    [ -L "$sim_link" ] && break
    kill -0 "$sim_pid" 2>/dev/null || { sim_pid=""; echo "run-studio: the simulator did not start" >&2; exit 1; }
    sleep 0.1
  done
  echo "run-studio: simulated processor on COM200 ($sim_link); press Connect (BT is the default)"
fi

status=0
if [ "$headless" = 1 ]; then
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/velquart-t388" "${args[@]}" || status=$?
else
  "$build/velquart-t388" "${args[@]}" || status=$?
fi
exit "$status"
