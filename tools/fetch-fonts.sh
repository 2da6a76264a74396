#!/usr/bin/env bash
# Regenerates fonts/ from the pinned npm package and checks its integrity.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
pkg="@expo-google-fonts/plus-jakarta-sans@0.4.2"
integrity="sha512-6LYVmVGwjQvH+uzzWlVc9+oMj4lkNQ41aymVDjO+x8aFk8kCye20wOyLomYMZaMezA++Uf1mZRCw3W3Fy/hxEA=="
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
npm pack "$pkg" >/dev/null
tgz=$(ls ./*.tgz)
actual="sha512-$(openssl dgst -sha512 -binary "$tgz" | base64 -w0)"
if [ "$actual" != "$integrity" ]; then
  echo "integrity mismatch: $actual" >&2
  exit 1
fi
tar xzf "$tgz"
for w in 400Regular:Regular 500Medium:Medium 600SemiBold:SemiBold 700Bold:Bold; do
  src=${w%%:*}; dst=${w##*:}
  cp "package/$src/PlusJakartaSans_$src.ttf" "$here/fonts/PlusJakartaSans-$dst.ttf"
done
cp package/LICENSE_FONT "$here/fonts/OFL.txt"
echo "fonts/ regenerated from $pkg"
