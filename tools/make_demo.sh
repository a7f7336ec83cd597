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
"$BUILD/mkitems" "$SRC/install/items.txt" "$DEMO/vorn.dat"
# The score file last: its presence marks the directory as a ready game.
"$BUILD/score_reset" "$DEMO/brindlox.dat"
echo "Demo game ready in $DEMO."
