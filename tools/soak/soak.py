#!/usr/bin/env python3
"""The soak: N nodes play one game directory for M minutes, each node's caller walking the whole
game with random keys mixed in and hang-ups, SIGHUP, SIGTERM and SIGKILL at random moments; then
every file is checked and the figures printed. With --noise the callers send line noise instead.

  soak.py --build BUILD [--nodes 8] [--minutes 10 | --seconds S] [--seed N] [--noise]
          [--game DIR [--second-game DIR]]
With --second-game the doors of the upper half of the nodes start in the same game directory as
reached through a second path (another machine's mount of one shared volume); the soak itself
makes, reads and checks it through --game.
Exit status 0 when every check holds."""
import argparse
import collections
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import records as rec  # noqa: E402
from caller import Session  # noqa: E402
from noise import NoiseSession  # noqa: E402

FAULTS = {"hangup": 3, "sighup": 1, "sigterm": 2, "kill": 3}


def letters(i, width):
    s = ""
    for _ in range(width):
        s = chr(65 + i % 26) + s
        i //= 26
    return s


DOOR_SYS = ["COM0:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "NAME", "Springfield, OR",
            "555-123-4567", "555-123-4567", "PASSWORD", "50", "17", "03/14/24", "3600", "60", "GR",
            "24", "Y", "", "", "12/31/99", "7", "Z", "3", "12", "0", "9999", "01/01/80",
            "/sbbs/data/", "/sbbs/data/", "Sam Sysop", "Joe", "00:00", "Y", "Y", "Y", "7", "0",
            "03/14/24", "13:05", "09:10", "0", "0", "100", "200", "a comment", "0", "0"]


class Soak:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.brindlox = os.path.join(self.build, "brindlox")
        self.work = os.path.abspath(args.work) if args.work else tempfile.mkdtemp(prefix="brindlox_soak.")
        self.game = os.path.abspath(args.game) if args.game else os.path.join(self.work, "game")
        self.second_game = os.path.abspath(args.second_game) if args.second_game else None
        self.ply = os.path.join(self.game, "brindlox.ply")
        self.lock = threading.Lock()
        self.counts = collections.defaultdict(collections.Counter)
        self.problems = []
        self.faults = []
        self.sessions = []
        self.today = time.strftime("%m-%d-%Y")
        self.rules = {"MaxHelpers": 15, "HelperSearchesPerDay": 8, "AttacksPerDay": 200,
                      "LockOutAfter": 5, "MaxShares": 5000, "MaxBanked": 999, "Nodes": args.nodes}
        self.created = 0

    # ----- bookkeeping shared by the node threads
    def count(self, kind, name, n=1):
        with self.lock:
            self.counts[kind][name] += n

    def problem(self, text):
        with self.lock:
            self.problems.append(text)

    def log_fault(self, entry):
        with self.lock:
            self.faults.append(entry)
        if self.args.verbose:
            print("fault %(t)9.3f s %(wall)s node %(node)d pid %(pid)s %(kind)s at %(where)s" % entry,
                  flush=True)

    def game_of(self, node):
        """The path to the game directory that node's door starts in."""
        if self.second_game and node > self.args.nodes // 2:
            return self.second_game
        return self.game

    def new_alias(self, node):
        with self.lock:
            self.created += 1
            return "NEWBIE " + letters(node, 1) + letters(self.created, 3)

    def all_caller_aliases(self):
        return [p["alias"] for pool in self.pools.values() for p in pool]

    # ----- the game directory
    def setup(self):
        rng = random.Random(self.args.seed)
        if os.path.exists(self.game):
            shutil.rmtree(self.game)
        src = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        subprocess.run(["sh", os.path.join(src, "tools", "make_demo.sh"), self.build, self.game],
                       check=True, stdout=subprocess.DEVNULL)
        r = self.rules
        cfg = rec.read_lines(os.path.join(self.game, "sysop.cfg"))[:2]
        values = ["N", "9999", str(r["HelperSearchesPerDay"]), str(r["MaxHelpers"]),
                  str(r["AttacksPerDay"]), "5", str(r["LockOutAfter"]), str(r["MaxShares"])]
        self.write(os.path.join(self.game, "sysop.cfg"), cfg + values + [""])
        month = int(self.today[:2])
        self.write(os.path.join(self.game, "brindlox.dat"),
                   ['"NOBODY"', "0", '"%s"' % self.today, '"NOBODY"', "0", '"%s"' % self.today,
                    str(month)])
        self.items = rec.read_items(os.path.join(self.game, "vorn.dat"))
        self.prices = collections.defaultdict(list)
        for name, price in self.items:
            self.prices[name].append(price)
        yesterday = time.strftime("%m-%d-%Y", time.localtime(time.time() - 86400))
        players, self.pools, self.targets, self.node_targets = [], {}, {}, {}
        for node in range(1, self.args.nodes + 1):
            self.pools[node] = []
            for j in range(self.args.callers):
                p = self.seed_player(rng, "SOAK CALLER %d %02d" % (node, j),
                                     "CALLER " + letters(node, 1) + letters(j, 2), False, yesterday)
                players.append(p)
                self.pools[node].append({"name": p["RealName"], "alias": p["Alias"],
                                         "record": len(players), "ansi": rng.random() < 0.85})
            self.node_targets[node] = []
            for j in range(self.args.targets):
                p = self.seed_player(rng, "SOAK TARGET %d %02d" % (node, j),
                                     "TARGET " + letters(node, 1) + letters(j, 3), True, yesterday)
                players.append(p)
                self.targets[p["Alias"]] = {"record": len(players), "last": rec.decode(rec.encode(p)),
                                            "uncertain": False, "busy": False, "actions": 0}
                self.node_targets[node].append(p["Alias"])
        with open(self.ply, "wb") as f:
            for p in players:
                f.write(rec.encode(p))
        for n in range(1, len(players) + 1):
            self.write(os.path.join(self.game, "%d.MSG" % n), ["Message file killed on " + self.today])
        for node in range(1, self.args.nodes + 1):
            os.makedirs(os.path.join(self.work, "node%d" % node), exist_ok=True)
            self.write(os.path.join(self.game, "door%d.cfg" % node),
                       [os.path.join(self.work, "node%d" % node, "DOOR.SYS"), "Soak Test BBS",
                        "Sam", "Sysop"])
        self.player_count = len(players)
        self.share_price = 21 * 10000

    def seed_player(self, rng, real, alias, target, yesterday):
        p = rec.new_record(real, alias)
        for s in rec.STATS:
            p[s] = rng.randint(10, 25)
        p["Cash"] = rng.randint(0, 60000) * 10000
        p["Helpers"] = rng.randint(0, self.rules["MaxHelpers"])
        rec.set_tally(p, 3, rng.choice([0, rng.randint(1, 3000)]))
        rec.set_tally(p, 5, rng.randint(0, 300))
        for t in (7, 8, 9, 10):
            rec.set_tally(p, t, rng.randint(0, 10))
        for i in range(1, rng.randint(1, 26)):
            if rng.random() < 0.06:
                name = rng.choice(list(rec.SPECIAL_ITEMS))
                price = rec.SPECIAL_ITEMS[name] * 10000
            else:
                name, price = rng.choice(self.items)
            cond = rng.randint(20, 99)
            p["Items"][i] = (name, cond, rec.found_value(price, cond, name))
        p["BadBargains"] = [0] + [rng.choice([0, 0, 0, rng.randint(0, 6)]) for _ in range(20)]
        if target:
            p["LastPlayed"] = yesterday
            p["Tally"][2] = "CONCEAL" if rng.random() < 0.3 else "0"
            p["Tally"][6] = "PRIME" if rng.random() < 0.3 else "0"
            p["AttacksLeft"] = 5
        elif rng.random() < 0.5:
            p["LastPlayed"] = yesterday    # first entry of the day: allowances and the helpers' pay
        else:
            p["LastPlayed"] = self.today
            p["ScroungesToday"] = rng.randint(50, 400) * 10000
            p["AttacksLeft"] = self.rules["AttacksPerDay"]
        return p

    @staticmethod
    def write(path, lines):
        with open(path, "wb") as f:
            f.write("".join(l + "\r\n" for l in lines).encode("latin-1"))

    def write_drop_file(self, node, name):
        lines = list(DOOR_SYS)
        lines[3] = str(node)
        lines[9] = name
        with open(os.path.join(self.work, "node%d" % node, "DOOR.SYS"), "wb") as f:
            f.write("".join(l + "\n" for l in lines).encode("latin-1"))

    # ----- the nodes
    def node_loop(self, node):
        rng = random.Random(self.args.seed * 1000 + node)
        time.sleep(0.25 * node)
        while time.monotonic() < self.deadline:
            pool = self.pools[node]
            if not self.args.noise and (rng.random() < self.args.new_share or not pool):
                with self.lock:
                    self.created += 1
                    n = self.created
                player = {"name": "SOAK NEWCOMER %d %03d" % (node, n), "alias": None,
                          "record": None, "ansi": True}
            else:
                player = rng.choice(pool)
            fault = None
            if rng.random() < self.args.fault_share:
                at = rng.uniform(0.2, 3.0) if rng.random() < 0.2 else rng.uniform(0.2, 25.0)
                kinds = [k for k in FAULTS if k in self.args.faults.split(",")]
                fault = (at, rng.choices(kinds, [FAULTS[k] for k in kinds])[0])
            channel = self.args.channel
            if channel == "mixed":
                channel = "telnet" if node % 2 == 0 else "stdio"
            cls = NoiseSession if self.args.noise else Session
            try:
                s = cls(self, node, player, rng, fault, channel).run()
            except Exception as e:  # a fault of the harness itself: reported, the node goes on
                import traceback
                self.problem("node %d: harness error %r\n%s" % (node, e, traceback.format_exc()))
                continue
            with self.lock:
                self.sessions.append(s)
            self.after_session(node, player, s, pool)

    def after_session(self, node, player, s, pool):
        if s["restarted"] and player in pool:
            pool.remove(player)
        if player["record"] is None and s["created"]:
            players, _ = rec.read_players(self.ply)
            for n, r in enumerate(players, 1):
                if r["RealName"].strip() == player["name"]:
                    player.update(record=n, alias=r["Alias"].rstrip())
                    pool.append(player)
                    break
        for p in s["problems"]:
            self.problem("node %d session of %s (pid %s, %s): %s"
                         % (node, s["name"], s.get("pid"), s["channel"], p))

    def run(self):
        a = self.args
        print("soak seed: %d" % a.seed, flush=True)
        self.setup()
        print("game directory %s: %d players (%d callers and %d offline targets per node), %d nodes, %d s%s"
              % (self.game, self.player_count, a.callers, a.targets, a.nodes, a.seconds,
                 ", line noise" if a.noise else ""), flush=True)
        if self.second_game:
            print("nodes %d to %d start in %s" % (a.nodes // 2 + 1, a.nodes, self.second_game), flush=True)
        self.t0 = time.monotonic()
        self.deadline = self.t0 + a.seconds
        threads = [threading.Thread(target=self.node_loop, args=(n,)) for n in range(1, a.nodes + 1)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.elapsed = time.monotonic() - self.t0
        from checks import run_checks
        run_checks(self)
        ok = self.report()
        if ok and not a.keep and not a.work:
            shutil.rmtree(self.work, ignore_errors=True)
        else:
            print("work directory kept: %s" % self.work)
        return ok

    def report(self):
        a = self.args
        ss = self.sessions
        c = collections.Counter()
        for s in ss:
            c["started"] += 1
            c["reached the title"] += s["title"]
            c["reached the main menu"] += s["menu"]
            c["said farewell"] += s["farewell"]
            c["ended by a fault"] += s["fault"] is not None
            c["created a player"] += bool(s["created"])
        print("\n== soak %s: seed %d, %d nodes, %.0f s" % ("(line noise)" if a.noise else "", a.seed,
                                                          a.nodes, self.elapsed))
        print("sessions: " + ", ".join("%s %d" % kv for kv in c.items()))
        fk = collections.Counter(f["kind"] for f in self.faults if f.get("planned", True))
        print("faults injected: %d (%s)" % (sum(fk.values()), ", ".join("%s %d" % kv for kv in sorted(fk.items()))))
        after = [s["ended_after"] for s in ss if "ended_after" in s]
        if after:
            print("doors ended %.2f s after a hang-up or signal at most (%.2f s on average)"
                  % (max(after), sum(after) / len(after)))
        for kind in ("screen", "action", "move", "noise"):
            if self.counts[kind]:
                items = sorted(self.counts[kind].items())
                print("%ss: %s" % (kind, ", ".join("%s %d" % kv for kv in items)))
        log = a.fault_log or os.path.join(self.work, "faults.log")
        with open(log, "w") as f:
            for e in self.faults:
                f.write("%(t).3f %(wall)s node %(node)d pid %(pid)s %(kind)s %(name)s at %(where)s\n" % e)
        print("fault log: %s" % log)
        if self.problems:
            print("\nPROBLEMS (%d):" % len(self.problems))
            for p in self.problems[:200]:
                print("  " + p)
            print("soak FAILED (seed %d)" % a.seed)
            return False
        print("soak passed (seed %d)" % a.seed)
        return True


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="build directory holding brindlox")
    ap.add_argument("--nodes", type=int, default=8)
    ap.add_argument("--minutes", type=float, default=10)
    ap.add_argument("--seconds", type=float, help="length of the run in seconds (beats --minutes)")
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--callers", type=int, default=10, help="players per node that play")
    ap.add_argument("--targets", type=int, default=28, help="offline players per node to act on")
    ap.add_argument("--fault-share", type=float, default=0.35)
    ap.add_argument("--faults", default=",".join(FAULTS), help="kinds of fault to inject: " + ",".join(FAULTS))
    ap.add_argument("--new-share", type=float, default=0.05, help="share of sessions by new callers")
    ap.add_argument("--restart-share", type=float, default=0.02)
    ap.add_argument("--random-keys", type=float, default=0.05, help="share of steps with random keys")
    ap.add_argument("--channel", choices=["stdio", "telnet", "mixed"], default="mixed")
    ap.add_argument("--noise", action="store_true", help="callers send line noise")
    ap.add_argument("--noise-at-once", action="store_true",
                    help="line noise from the moment the door starts, before it has taken the line")
    ap.add_argument("--quiet", type=float, default=0.12, help="seconds of silence that end a screen")
    ap.add_argument("--stall", type=float, default=1.5)
    ap.add_argument("--hang-seconds", type=float, default=45)
    ap.add_argument("--work", help="work directory (kept): drop files, the doors' standard error, traces")
    ap.add_argument("--game", help="game directory, made afresh (default: WORK/game)")
    ap.add_argument("--second-game", help="the same game directory through a second path: the doors "
                    "of the upper half of the nodes start there")
    ap.add_argument("--keep", action="store_true", help="keep the work directory")
    ap.add_argument("--fault-log", help="write the fault log here")
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--trace", action="store_true", help="write each node's keys and screens to the work directory")
    a = ap.parse_args()
    if a.seconds is None:
        a.seconds = a.minutes * 60
    if a.seed is None:
        a.seed = int(time.time()) % 100000
    return 0 if Soak(a).run() else 1


if __name__ == "__main__":
    sys.exit(main())
