#!/bin/sh
# Makes the demo game directory for `make play`: make_demo.sh BUILD DEMO.
# A directory that already holds a game (its score file) is left exactly as it is.
set -e
BUILD=${1:?usage: make_demo.sh BUILD DEMO}
DEMO=${2:?usage: make_demo.sh BUILD DEMO}
SRC=$(cd "$(dirname "$0")/.." && pwd)

if [ -f "$DEMO/brindlox.dat" ]; then
  echo "Using the game in progress in $DEMO."
  exit 0
fi

mkdir -p "$DEMO"
for f in "$SRC"/install/*; do
  case "$(basename "$f")" in
    items.txt) ;;                       # the source of vorn.dat, built below
    *) cp "$f" "$DEMO"/ ;;
  esac
done
# Built in a temporary directory on this machine and copied: the item tool adds its items one by
# one, which on a network file system is a minute of round trips.
items=$(mktemp -d)
"$BUILD/mkitems" "$SRC/install/items.txt" "$items/vorn.dat" >/dev/null
cp "$items/vorn.dat" "$DEMO/vorn.dat"
rm -rf "$items"
# The score file last: its presence marks the directory as a ready game.
"$BUILD/score_reset" "$DEMO/brindlox.dat"
echo "Demo game ready in $DEMO."
