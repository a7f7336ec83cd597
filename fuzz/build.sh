#!/bin/sh
# Builds the libFuzzer harnesses of fuzz/ with clang, ASan and UBSan, into $1 (default build-fuzz).
# Usage: fuzz/build.sh [out-dir] [harness-name ...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-fuzz}
[ $# -gt 0 ] && shift
mkdir -p "$out/obj"
cxx=${CXX:-clang++}
# The main build's definitions and rounding (CMakeLists.txt), so the harnesses read as it does.
flags="-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined \
 -fno-sanitize-recover=undefined -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64 -ffp-contract=off -I $root/src"

# The layers the harnesses read through: platform, data, door and messages.
objs=""
for src in "$root"/src/platform/*.cc "$root"/src/data/*.cc "$root"/src/door/*.cc \
           "$root"/src/messages/*.cc; do
  layer=$(basename "$(dirname "$src")")
  obj="$out/obj/$layer-$(basename "$src" .cc).o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ]; then
    echo "cc $layer/$(basename "$src")"
    $cxx $flags -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
  fi
  objs="$objs $obj"
done
rm -f "$out/libbrindlox_fuzz.a"
ar rcs "$out/libbrindlox_fuzz.a" $objs

names=${*:-$(cd "$here" && ls *_fuzz.cc | sed 's/\.cc$//')}
for name in $names; do
  echo "link $name"
  $cxx $flags -fsanitize=fuzzer "$here/$name.cc" "$out/libbrindlox_fuzz.a" -o "$out/$name"
done
