#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing (run as root).
#   bash tools/install-deps.sh          everything: the studio, its tests, benchmarks and fuzzers
#   bash tools/install-deps.sh studio   only what building and running the studio needs
set -euo pipefail
# ca-certificates: the release feed and the preset catalogue are reached over HTTPS and
# checked against the system's certificate authorities.
studio=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-shadertools-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-shapes
  qml6-module-qtqml qml6-module-qtqml-models
  qml6-module-qtqml-workerscript qml6-module-qt-labs-folderlistmodel
  xvfb xauth
  ca-certificates
)
# The tests (GoogleTest, Qt Quick Test, a loopback HTTPS server made with the openssl
# command), the benchmarks (Google Benchmark), the fuzzers (clang) and the generators.
# qt6-gtk-platformtheme, libx11-dev and libxtst-dev: one window test shows the desktop's own
# (GTK) file dialog, finds it on the X server and types into it through the test extension.
tests=(
  git qml6-module-qttest
  libgtest-dev libgmock-dev libbenchmark-dev
  openssl
  clang libclang-rt-14-dev
  python3
  qt6-gtk-platformtheme libx11-dev libxtst-dev
)
case "${1:-all}" in
  studio) packages=("${studio[@]}") ;;
  all) packages=("${studio[@]}" "${tests[@]}") ;;
  *) echo "install-deps: unknown set \"$1\" (studio or nothing)" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${#missing[@]} Debian packages (a few minutes the first time)"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
