"""The checks after a soak: the error log, every record and file decoded against the rules, the
online markers before and after the offline repair, the counts of starts in tplay.dat, today.dat
and the game log, the scrounged total, and the offline targets as their last action left them."""
import collections
import os
import re
import subprocess

import records as rec
from moves import diff

LOG_LINE = re.compile(r"^\d\d-\d\d-\d{4} \d\d:\d\d:\d\d (.+ entered the game\. NODE:\d+|.+ EXITS the game\.)$")


def run_checks(s):
    g = s.game
    p = s.problem
    err = rec.find_file(g, "KELVANE.ERR")
    for line in rec.read_lines(err) if err else []:
        p("KELVANE.ERR: " + line)

    players, tail = rec.read_players(s.ply)
    if tail:
        p("brindlox.ply has a tail of %d bytes" % tail)
    for n, r in enumerate(players, 1):
        for b in rec.check_record(n, r, s.rules, s.prices):
            p(b)

    last = {}
    for sess in sorted(s.sessions, key=lambda x: x["start"]):
        last[sess["name"]] = sess
    for n, r in enumerate(players, 1):
        if r["Node"].strip() == "999":
            continue
        sess = last.get(r["RealName"].strip())
        fault = sess and sess["fault"] and sess["fault"]["kind"]
        if fault != "kill":
            p("%s (record %d) is online on node %s after a session that ended by %s"
              % (r["Alias"].strip(), n, r["Node"].strip(), fault or "itself"))

    for alias, t in s.targets.items():
        r = players[t["record"] - 1]
        if t["last"] is not None and not t["uncertain"]:
            d = diff(t["last"], r)
            if d:
                p("target %s differs from what its last action left: %s" % (alias, "; ".join(d)))

    done = subprocess.run([s.brindlox, "OFFLINE"], cwd=g, stdout=subprocess.DEVNULL,
                          stderr=subprocess.STDOUT, timeout=60)
    if done.returncode != 0:
        p("brindlox OFFLINE ended with %d" % done.returncode)
    players, _ = rec.read_players(s.ply)
    online = [r["Alias"].strip() for r in players if r["Node"] != "999"]
    if online:
        p("online after brindlox OFFLINE: %s" % ", ".join(online))

    count_starts(s)
    check_files(s)


def bounds(s, what, value, low, high):
    if not low <= value <= high:
        s.problem("%s: %d, expected %d to %d" % (what, value, low, high))


def count_starts(s):
    g = s.game
    started = collections.Counter()
    titled = collections.Counter()
    node_started = collections.Counter()
    node_titled = collections.Counter()
    farewell = collections.Counter()
    topten = collections.Counter()
    for sess in s.sessions:
        started[sess["name"]] += 1
        titled[sess["name"]] += sess["title"]
        node_started[(sess["name"], sess["node"])] += 1
        node_titled[(sess["name"], sess["node"])] += sess["title"]
        farewell[sess["name"]] += sess["farewell"]
        topten[sess["name"]] += sess["topten"]
        if not sess["title"] and sess["fault"] is None and not s.args.noise:
            s.problem("session of %s on node %d ended before the title without a fault"
                      % (sess["name"], sess["node"]))
    plays = rec.field_number(os.path.join(g, "tplay.dat"))
    bounds(s, "tplay.dat", int(plays or 0), sum(titled.values()), sum(started.values()))
    today = rec.read_lines(os.path.join(g, "today.dat"))
    if not today or today[0] != '"NOBODY"':
        s.problem("today.dat does not start with its placeholder: %r" % today[:1])
    lines = collections.Counter(today[1:])
    for name in set(lines) | set(started):
        bounds(s, "today.dat entries of %s" % name, lines[name], titled[name], started[name])
    log = rec.read_lines(os.path.join(g, "brindlox.log"))
    entered = collections.Counter()
    exits = collections.Counter()
    for line in log:
        if not LOG_LINE.match(line):
            s.problem("brindlox.log line of no known form: %r" % line)
            continue
        m = re.match(r"^\S+ \S+ (.+) entered the game\. NODE:(\d+)$", line)
        if m:
            entered[(m.group(1), int(m.group(2)))] += 1
        m = re.match(r"^\S+ \S+ (.+) EXITS the game\.$", line)
        if m:
            exits[m.group(1)] += 1
    for key in set(entered) | set(node_started):
        bounds(s, "game log entries of %s on node %d" % key, entered[key], node_titled[key],
               node_started[key])
    for name in set(exits) | set(started):
        bounds(s, "game log exits of %s" % name, exits[name], farewell[name], topten[name])
    s.count("figure", "tplay.dat", int(plays or 0))

    if time_same_day(s):
        low = high = 0
        for sess in s.sessions:
            high += sess["found"]
            for v in sess["visits"]:
                if v.get("left"):
                    low += v.get("value", 0) or 0
        total = rec.field_number(os.path.join(g, "vorntot.dat"))
        total = int(round((total or 0) * 10000))
        if not s.args.noise and not low <= total <= high:
            s.problem("vorntot.dat holds %s, the visits found %s to %s" % (total / 1e4, low / 1e4, high / 1e4))


def time_same_day(s):
    import time
    return time.strftime("%m-%d-%Y") == s.today


def check_files(s):
    g = s.game
    wall = os.path.join(g, "gwall.dat")
    if os.path.exists(wall):
        data = open(wall, "rb").read()
        if len(data) % 750:
            s.problem("gwall.dat is %d bytes, no whole number of notes" % len(data))
        for n in range(len(data) // 750):
            note = data[n * 750:(n + 1) * 750].decode("latin-1")
            if not rec.DATE.match(note[740:750]) or not note[700:740].strip():
                s.problem("wall note %d: by %r on %r" % (n + 1, note[700:740], note[740:750]))
        s.count("figure", "wall notes", len(data) // 750)
    for name in os.listdir(g):
        if not name.upper().endswith(".MSG"):
            continue
        data = open(os.path.join(g, name), "rb").read()
        if b"\0" in data or (data and not data.endswith(b"\r\n")):
            s.problem("%s is damaged (a NUL or a cut last line)" % name)
        lines = data.decode("latin-1").split("\r\n")
        for i, line in enumerate(lines[:-1]):
            if line == "==========" and (i + 1 >= len(lines) - 1 or not lines[i + 1]):
                s.problem("%s: a separator without an entry at line %d" % (name, i + 1))
    rates = rec.read_lines(os.path.join(g, "stores.dat"))
    if len(rates) != 20 or any(not re.fullmatch(r"([1-9]|10)", r.strip()) for r in rates):
        s.problem("stores.dat: %r" % rates)
    bul = rec.read_lines(os.path.join(g, "brindlox.bul"))
    players, _ = rec.read_players(s.ply)
    worths = [float(l.rsplit(",", 1)[1]) for l in bul if re.fullmatch(r'"[^"]*",-?\d+(\.\d+)?', l)]
    if not 10 <= len(bul) <= len(players) + 9 or len(worths) != len(bul) or worths != sorted(worths, reverse=True):
        s.problem("brindlox.bul: %d lines, %d entries in order of worth: %r" % (len(bul), len(worths), bul[:3]))
    price = rec.field_number(os.path.join(g, "vorntot.old"))
    if price is None or price <= 0:
        s.problem("vorntot.old: %r" % price)
