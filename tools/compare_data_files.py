#!/usr/bin/env python3
"""Plays the same short game with two builds and compares every file each leaves in its game
directory byte for byte (CI: an ARM build's files against the x86-64 build's).

Usage: compare_data_files.py BUILD_A BUILD_B. Each build makes a demo game directory (with its
own mkitems and score_reset), adds items with vornadd, sets the banking limit and resets the
scores with vornutil; then a new player signs up in a session on standard input with a fixed
seed, which runs the day's maintenance and writes the player file, the bulletins and the state
files. Each key is sent once the screen asks for it, however slow the build runs. What the clock
gives is left out of the comparison, and nothing else: the time of day at the start of each line
of the game log, in the DOOR.SYS written back line 19 (the minutes left, which depend on how
long the session took) and line 44 (the time the caller logged on), and in the lock file the
process numbers of the notes of who last held each lock."""
import filecmp
import os
import re
import select
import subprocess
import sys
import tempfile
import time

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOOR_SYS = ["COM0:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "Ann Pipe", "Springfield, OR",
            "555-123-4567", "555-123-4567", "PASSWORD", "50", "17", "03/14/24", "3600", "60", "GR",
            "24", "Y", "", "", "12/31/99", "7", "Z", "3", "12", "0", "9999", "01/01/80",
            "/sbbs/data/", "/sbbs/data/", "Sam Sysop", "Joe", "00:00", "Y", "Y", "Y", "7", "0"]
# (what the screen shows, the key then sent); the session ends at the main menu.
SESSION = [(b"players in the game", b"\r"), (b"enter your alias name", b"Annie\r"),
           (b"to Continue", b"\r"), (b"Happy with your stats", b"y"), (b"Quit for today", None)]
# The screens' text without the colours and cursor moves between its words.
ESCAPES = re.compile(rb"\x1b\[[0-9;?!]*[A-Za-z]")
TIMEOUT = 120  # seconds for each screen, under an emulator too


def run(cmd, cwd, text):
    subprocess.run(cmd, cwd=cwd, input=text.encode(), stdout=subprocess.DEVNULL, check=True)


def session(program, game):
    env = dict(os.environ, BRINDLOX_PORT="stdio", BRINDLOX_SEED="1818")
    p = subprocess.Popen([program, "brindlox.cfg"], cwd=game, env=env, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    seen = b""
    try:
        for want, key in SESSION:
            deadline = time.monotonic() + TIMEOUT
            while want not in seen:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([p.stdout], [], [], left)[0]:
                    raise SystemExit("%s: no %r on the screen after %r" % (program, want.decode(), seen[-300:]))
                chunk = os.read(p.stdout.fileno(), 65536)
                if not chunk:
                    raise SystemExit("%s ended before %r" % (program, want.decode()))
                seen = ESCAPES.sub(b"", seen + chunk)  # an escape cut in two waits for its end
            seen = seen[seen.index(want) + len(want):]
            if key:
                p.stdin.write(key)
                p.stdin.flush()
        p.stdin.close()  # the end of the caller's input ends the session, the player saved
        p.stdout.read()
        p.wait(TIMEOUT)
    finally:
        if p.poll() is None:
            p.kill()


def play(build, game):
    build = os.path.abspath(build)
    subprocess.run(["sh", os.path.join(SRC, "tools", "make_demo.sh"), build, game],
                   stdout=subprocess.DEVNULL, check=True)
    run([os.path.join(build, "vornadd")], game, "hub cap\n2.5\n\nbent fork\n0.0125\n\n999\n")
    run([os.path.join(build, "vornutil")], game, "5\n300\nn\n10\n4\n")
    drop = os.path.join(game, "DOOR.SYS")
    with open(drop, "w") as f:
        f.write("".join(line + "\n" for line in DOOR_SYS))
    cfg = os.path.join(game, "brindlox.cfg")
    with open(cfg, "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[0] = drop.encode()
    with open(cfg, "wb") as f:
        f.write(b"\r\n".join(lines))
    session(os.path.join(build, "brindlox"), game)
    log = os.path.join(game, "brindlox.log")
    with open(log, "rb") as f:
        day = re.sub(rb"(?m)^([0-9-]+) [0-9:]+", rb"\1", f.read())
    os.remove(log)
    with open(log + ".day", "wb") as f:
        f.write(day)
    lck = os.path.join(game, "brindlox.lck")
    if os.path.exists(lck):
        with open(lck, "rb") as f:
            notes = re.sub(rb"\(process [0-9]+\)\n\0*", b"(process)\n", f.read())
        with open(lck, "wb") as f:
            f.write(notes)
    with open(drop, "rb") as f:
        written = f.read().split(b"\r\n")
    written[18] = b"(the minutes left)"
    written[43] = b"(the time of day)"
    with open(drop, "wb") as f:
        f.write(b"\r\n".join(written))


def differences(a, b):
    d = filecmp.dircmp(a, b)
    found = ["only in one: " + n for n in d.left_only + d.right_only]
    _, mismatch, errors = filecmp.cmpfiles(a, b, d.common_files, shallow=False)
    return found + ["differs: " + n for n in mismatch + errors]


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__.split("\n\n")[1])
    a_build, b_build = sys.argv[1:]
    with tempfile.TemporaryDirectory(prefix="brindlox_files.") as work:
        # Both play in the same place: the door configuration file holds the drop file's path.
        game, a, b = (os.path.join(work, n) for n in ("game", "a", "b"))
        play(a_build, game)
        os.rename(game, a)
        play(b_build, game)
        os.rename(game, b)
        if os.path.getsize(os.path.join(a, "brindlox.ply")) == 0:
            raise SystemExit("no player was written: the session went wrong")
        found = differences(a, b)
        if not filecmp.cmp(os.path.join(a_build, "installation", "vorn.dat"),
                           os.path.join(b_build, "installation", "vorn.dat"), shallow=False):
            found.append("differs: the built item database installation/vorn.dat")
        for f in found:
            print(f)
        if found:
            raise SystemExit("%s and %s wrote different files" % (a_build, b_build))
        print("%s and %s wrote the same %d files" % (a_build, b_build, len(os.listdir(a))))


if __name__ == "__main__":
    main()
