"""One caller's session: the door started on a pty (or a telnet socket), the caller's screen read,
and a scripted walk through the game answering every prompt, with random keys mixed in and a fault
(hang-up, SIGHUP, SIGTERM or SIGKILL) at a random moment when the session drew one."""
import errno
import fcntl
import os
import select
import signal
import socket
import struct
import termios
import time

import records as rec
from moves import check as check_move, money
from screen import Screen

# Texts that mark a prompt the caller answers, in the stripped screen text.
PROMPTS = [
    ("Press <ENTER> to Continue", "pause"),
    ("Press (ENTER) to Continue or (E) to Exit", "pause_or_exit"),
    ("Please enter your alias name", "alias"),
    ("Happy with your stats", "stats"),
    ("Use [K]ismet or [P]ay Helpers?", "pay"),
    ("Sell to [S]tore or sell a [C]ursed Book", "sell_choice"),
    ("Store [##] or [Q]uit >", "store"),
    ("Item to Sell? [#-##], [V]iew, or [Q]uit >", "store_item"),
    ("[A]ccept, [B]argain, [N]o Sale", "deal"),
    ("Still want to QUIT? [Y or N]", "nosale_quit"),
    ("[N]ext Ten or [R]eturn to Sell", "store_listing"),
    ("Deposit how many?", "deposit"),
    ("Withdraw how many?", "withdraw"),
    ("Dump ALL items (except BOOKS) for half value?", "dump"),
    ("View [T]op Ten or [A]ll Players?", "view"),
    ("Are you sure? [Y or N]", "restart_sure"),
    ("Buy how many MAX:", "buy"),
    ("Sell how many MAX:", "sell_shares"),
    ("Player NAME, partial name, [L]ist Players, or [Q]uit:", "target"),
    ("who you want? [Y] or [N]", "target_confirm"),
    ("Which store [#-##]?", "blackball_store"),
    ("What Item to Trade [#-##] or [V]iew?", "plant_item"),
    ("What Item to Take [#-##] or [V]iew?", "steal_item"),
    ("Kill your message file? [Y]es or [N]o", "kill_messages"),
    ("LEAVE A MESSAGE", "recipient"),
    ("who you want to leave a message? (Y or N)", "recipient_confirm"),
    ("WRITE YOUR MESSAGE", "editor"),
    ("Please enter your message.", "wall_editor"),
    ("Make this an ANONYMOUS message (Y or N)?", "anonymous"),
    ("[S]ave [A]bort", "save"),
    ("[N]ext Message or [Q]uit", "wall_next"),
    ("Would you like to view the TOP TEN (Y/N)", "top_ten"),
    ("CLOSING TIME", "conceal"),
    ("ARMED FOR THE NIGHT", "prime"),
    ("A CURSED BOOK", "cursed_sale"),
]

# Texts that mark a screen with a key loop of its own.
SCREENS = [
    ("T H E   S C R A P Y A R D", "main"),
    ("THE SCRAP HEAPS", "scrounge"),
    ("THE SCROUNGE BANK", "bank"),
    ("HIRING HALL", "helpers"),
    ("SKILL TRAINING", "levels"),
    ("EQUIPMENT SHED", "equip"),
    ("JUNKYARD STOCK EXCHANGE", "exchange"),
    ("COVERT ACTIONS", "attack"),
    ("MESSAGE CENTRE", "messages"),
]

# Screens only counted as reached.
SEEN = [
    ("in the game!", "title"), ("NEW SCRAPPER SIGN", "creation"), ("PAY DAY IN THE YARD", "pay day"),
    ("MARKET ROW", "stores"), ("Item Name", "item list"), ("PLAYER NAME", "all players"),
    ("You find out the following info!", "spy report"), ("HOW BLACKBALLING WORKS", "blackball"),
    ("Entered by:", "wall note"), ("DIRECT HIT!", "direct hit"), ("WALKOUT!", "walkout"),
    ("ONE LESS HAND", "one helper quits"), ("Stock prices on", "price history"),
    ("WARNING!", "hazard"), ("Thank you for using", "farewell"),
]

# What the screen says when something was done, for the figures of actions.
ACTIONS = [
    ("You find a USELESS item!", "scrounge: useless find"), ("Estimated value is", "scrounge: item found"),
    ("A doctor's visit costs you", "scrounge: doctor's bill"),
    ("saved you!", "scrounge: saved by equipment"),
    ("I'll buy it for", "store: offer"), ("Hmmm, let me think.", "store: bargain"),
    ("Get out of my store!", "store: thrown out"), ("This will count as a BAD BARGAIN!", "store: no sale"),
    ("You find one worker", "helpers: found"), ("was not good enough!", "helpers: not found"),
    ("It is Done!", "dump"), ("You may play again tomorrow!", "restart"),
    ("Your Message File Has Been Killed!", "messages: killed"),
    ("Attempt GOOD!", "pay: kismet good"), ("Attempt FAILED!", "pay: kismet failed"),
    ("They ALL quit!", "pay: helpers quit"), ("You have the ALLTIME High Score!", "all-time high score"),
    ("You can't play again until tomorrow!", "refused: restarted today"),
    ("Out of door entries for today!", "refused: no entries"),
]

# Prompts after whose answer the door may wait in the screen's own key loop, printing nothing new.
TRANSIENT = {"pause", "pause_or_exit", "dump", "restart_sure", "deposit", "withdraw", "buy",
             "sell_shares", "target", "kill_messages", "cursed_sale", "sell_choice", "view"}

GOALS = ["scrounge", "scrounge", "scrounge", "sell", "sell", "bank", "helpers", "levels", "equip",
         "exchange", "messages", "wall", "attack", "attack", "attack", "list", "view", "help",
         "colour", "dump"]
GOAL_KEYS = {"scrounge": "G", "sell": "S", "bank": "W", "helpers": "F", "levels": "B", "equip": "E",
             "exchange": "J", "messages": "M", "wall": "M", "attack": "A", "list": "L", "view": "V",
             "help": "H", "colour": "C", "dump": "D", "restart": "R", "quit": "Q"}


class Session:
    def __init__(self, soak, node, player, rng, fault, channel):
        self.soak, self.node, self.player, self.rng = soak, node, player, rng
        self.fault = fault            # (seconds after start, kind) or None
        self.channel = channel
        self.screen = Screen(telnet=channel == "telnet")
        self.handled = set()
        self.rec = {"node": node, "name": player["name"], "channel": channel, "title": False,
                    "menu": False, "topten": False, "farewell": False, "fault": None,
                    "exit": None, "restarted": False, "created": None, "problems": [],
                    "found": 0, "visits": []}
        self.goal, self.gs = None, {}
        self.plan = self.make_plan()
        self.pending = None           # the covert action under way
        self.counted = {}             # marker -> last position counted
        self.last_out = self.last_send = time.monotonic()
        self.out_since_send = True
        self.retries = 0
        self.fd = self.sock = None
        self.traced = 0
        self.retry_pos, self.retry_n = -1, 0
        self.pid = None

    # ----- the plan of the walk
    def make_plan(self):
        goals = [g for g in GOALS if self.rng.random() < 0.6]
        self.rng.shuffle(goals)
        end = "restart" if self.rng.random() < self.soak.args.restart_share else "quit"
        return goals + [end]

    # ----- the door process
    def spawn(self):
        s = self.soak
        s.write_drop_file(self.node, self.player["name"])
        env = dict(os.environ, TERM="ansi")
        env.pop("BRINDLOX_PORT", None)
        env["ASAN_OPTIONS"] = "exitcode=86:detect_leaks=1:abort_on_error=0"
        env["UBSAN_OPTIONS"] = "exitcode=86:halt_on_error=1:print_stacktrace=1"
        argv = [s.brindlox, "door%d.cfg" % self.node]
        errlog = os.path.join(s.work, "node%d.stderr" % self.node)
        if self.channel == "telnet":
            mine, theirs = socket.socketpair()
            env["BRINDLOX_PORT"] = "telnet:%d" % 3
            pid = os.fork()
            if pid == 0:
                try:
                    os.chdir(s.game_of(self.node))
                    os.dup2(theirs.fileno(), 3)
                    null = os.open(os.devnull, os.O_RDWR)
                    err = os.open(errlog, os.O_WRONLY | os.O_CREAT | os.O_APPEND)
                    os.dup2(null, 0)
                    os.dup2(err, 1)
                    os.dup2(err, 2)
                    os.closerange(4, 1024)
                    os.execve(argv[0], argv, env)
                finally:
                    os._exit(127)
            theirs.close()
            self.sock = mine
            self.fd = mine.fileno()
        else:
            pid, fd = os.forkpty()
            if pid == 0:
                try:
                    os.chdir(s.game_of(self.node))
                    err = os.open(errlog, os.O_WRONLY | os.O_CREAT | os.O_APPEND)
                    os.dup2(err, 2)
                    # The other sessions' masters must not stay open in this door: the caller's
                    # hang-up of a line is only seen once every copy of its master is closed.
                    os.closerange(3, 1024)
                    os.execve(argv[0], argv, env)
                finally:
                    os._exit(127)
            os.set_inheritable(fd, False)
            fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            self.fd = fd
        self.pid = pid
        self.rec["pid"] = pid
        self.t0 = time.monotonic()
        self.rec["start"] = self.t0 - s.t0

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        if self.soak.args.trace:
            with open(os.path.join(self.soak.work, "trace%d.txt" % self.node), "a") as f:
                f.write("\n<<< %.2f %s | %s >>> %r\n" % (time.monotonic() - self.soak.t0, self.where(),
                                                        self.screen.since(self.traced)[-600:], data))
            self.traced = self.screen.end
        if self.channel == "telnet":
            data = data.replace(b"\xff", b"\xff\xff")
        try:
            if self.sock is not None:
                self.sock.sendall(data)
            else:
                os.write(self.fd, data)
        except OSError:
            pass
        self.last_send = time.monotonic()
        self.out_since_send = False

    def wait(self):
        """Nothing to send yet: look again after the stall time."""
        self.last_send = time.monotonic()
        self.out_since_send = False

    def close_line(self):
        if self.sock is not None:
            self.sock.close()
            self.sock = None
        elif self.fd is not None:
            os.close(self.fd)
        self.fd = None

    def pump(self, quiet, longest):
        """Reads until the line has been quiet for `quiet` seconds or `longest` passed; False at the
        end of the line."""
        start = time.monotonic()
        got = False
        while True:
            wait = quiet if got else longest
            left = start + longest - time.monotonic()
            if left <= 0:
                return True
            r, _, _ = select.select([self.fd], [], [], min(wait, left))
            if not r:
                if got:
                    return True
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError as e:
                if e.errno in (errno.EIO, errno.ECONNRESET):
                    return False
                raise
            if not data:
                return False
            self.screen.feed(data)
            if self.screen.replies:
                self.send(self.screen.replies)
                self.screen.replies = b""
            got = True
            self.last_out = time.monotonic()
            self.out_since_send = True

    # ----- reading the screen
    def latest(self, table):
        best = (-1, None, None)
        for text, name in table:
            p = self.screen.rfind(text)
            if p > best[0]:
                best = (p, name, text)
        return best

    def count_seen(self):
        s = self.soak
        for table, kind in ((SCREENS, "screen"), (SEEN, "screen"), (ACTIONS, "action")):
            for text, name in table:
                last = self.counted.get(text, -1)
                for p in self.screen.positions(text, last + 1):
                    if text == "Estimated value is":
                        shown = self.screen.since(p)[:60]
                        if "!" not in shown:
                            break        # the amount has not all arrived yet
                        self.rec["found"] += money(shown) or 0
                    s.count(kind, name)
                    last = p
                self.counted[text] = last
        if not self.rec["title"] and self.screen.rfind("in the game!") >= 0:
            self.rec["title"] = True
        if not self.rec["menu"] and self.screen.rfind("T H E   S C R A P Y A R D") >= 0:
            self.rec["menu"] = True
        if self.screen.rfind("Would you like to view the TOP TEN") >= 0:
            self.rec["topten"] = True
        if self.screen.rfind("Thank you for using") >= 0:
            self.rec["farewell"] = True
        if self.screen.rfind("You may play again tomorrow!") >= 0:
            self.rec["restarted"] = True

    def own(self):
        n = self.player.get("record")
        return rec.read_player(self.soak.ply, n) if n else None

    def target(self, alias):
        return rec.read_player(self.soak.ply, self.soak.targets[alias]["record"])

    # ----- the walk
    def run(self):
        s = self.soak
        self.spawn()
        quiet = s.args.quiet
        ended = False
        while not ended:
            now = time.monotonic()
            if self.fault and now - self.t0 >= self.fault[0]:
                self.inject(self.fault[1])
                return self.finish(self.fault[1])
            if now > s.deadline + 120:
                self.rec["problems"].append("the session ran two minutes past the end of the soak")
                self.inject("kill", planned=False)
                return self.finish("kill")
            longest = 0.5
            if self.fault:
                longest = max(0.01, min(longest, self.t0 + self.fault[0] - now))
            if not self.pump(quiet, longest):
                ended = True
                break
            self.count_seen()
            if time.monotonic() - self.last_out > s.args.hang_seconds:
                self.rec["problems"].append("no output for %d s while keys were sent (hang) at %s"
                                            % (s.args.hang_seconds, self.where()))
                self.inject("kill", planned=False)
                return self.finish("kill")
            self.step()
        self.count_seen()
        return self.finish(None)

    def where(self):
        p, name, _ = self.latest(PROMPTS + SCREENS)
        return "%s (goal %s)" % (name, self.goal)

    def step(self):
        now = time.monotonic()
        if not self.out_since_send and now - self.last_send < self.soak.args.stall:
            return
        if self.screen.queries:
            q = self.screen.queries.pop(0)
            if q == "position" and self.player.get("ansi", True):
                self.send("\x1b[%d;%dR" % (self.rng.randint(1, 25), self.rng.randint(1, 80)))
            elif q == "rip" and self.rng.random() < 0.1:
                self.send("RIPSCRIP015400\r")
            return
        pp, pname, ptext = self.latest(PROMPTS)
        sp, sname, _ = self.latest(SCREENS)
        if not self.out_since_send:
            self.retries += 1
        else:
            self.retries = 0
        if self.retries > 12:
            self.retries = 0
            self.soak.count("action", "caller: unstuck")
            self.send(self.rng.choice(["\r", "M", "Q", "N", "E", "Q\r", "\r\r"]))
            return
        attack_quiet = self.goal == "attack" or self.pending is not None
        if (not attack_quiet and self.rng.random() < self.soak.args.random_keys):
            self.soak.count("action", "caller: random keys")
            self.send(self.random_keys())
            if pp > sp:
                self.handled.add(pp)
            return
        if pp > sp:
            if pp not in self.handled:
                self.handled.add(pp)
                return getattr(self, "p_" + pname)(pp, ptext)
            if pname in TRANSIENT and self.out_since_send and sp >= 0:
                return getattr(self, "s_" + sname)(sp)
            if now - self.last_send >= self.soak.args.stall:
                self.retry_n = self.retry_n + 1 if self.retry_pos == pp else 1
                self.retry_pos = pp
                # A prompt answered twice without effect: the door is back in the screen's loop.
                if self.retry_n > 2 and sp >= 0:
                    return getattr(self, "s_" + sname)(sp)
                return getattr(self, "p_" + pname)(pp, ptext)
            return
        if sp >= 0:
            return getattr(self, "s_" + sname)(sp)

    def random_keys(self):
        r = self.rng
        pool = "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789 \r\r\r\x08"
        keys = "".join(r.choice(pool) for _ in range(r.randint(1, 3)))
        if r.random() < 0.2:
            keys += chr(r.randint(128, 255))
        return keys

    # ----- prompt handlers
    def p_pause(self, pos, text):
        self.send("\r")

    def p_pause_or_exit(self, pos, text):
        self.send(self.rng.choice(["E", "\r"]))

    def p_alias(self, pos, text):
        alias = self.soak.new_alias(self.node)
        self.rec["created"] = alias
        self.send(alias + "\r")

    def p_stats(self, pos, text):
        self.send("N" if self.rng.random() < 0.3 else "Y")

    def p_pay(self, pos, text):
        self.send(self.rng.choice("KP"))

    def p_sell_choice(self, pos, text):
        own = self.own()
        cursed = own and any(it[0].startswith("CURSED") for it in own["Items"][1:])
        self.send("C" if cursed and self.rng.random() < 0.5 else "S")

    def p_store(self, pos, text):
        gs = self.gs
        gs.setdefault("stores", self.rng.randint(1, 3))
        if gs.get("visited", 0) >= gs["stores"]:
            return self.send("Q\r")
        gs["visited"] = gs.get("visited", 0) + 1
        gs["sales"] = 0
        own = self.own()
        open_ = [s for s in range(1, 21)
                 if own is None or own["BadBargains"][s] < self.soak.rules["LockOutAfter"]]
        self.send("%d\r" % self.rng.choice(open_ or [1]))

    def p_store_item(self, pos, text):
        gs = self.gs
        if gs.get("sales", 0) >= 3 or self.rng.random() < 0.1:
            return self.send("Q\r")
        if self.rng.random() < 0.1:
            return self.send("V\r")
        gs["sales"] = gs.get("sales", 0) + 1
        own = self.own()
        slots = [i for i in range(1, 31) if own and not rec.slot_empty(own["Items"][i])
                 and not own["Items"][i][0].startswith("CURSED")]
        self.send("%d\r" % (self.rng.choice(slots) if slots else self.rng.randint(1, 30)))

    def p_deal(self, pos, text):
        self.send(self.rng.choices("ABN", [6, 3, 1])[0])

    def p_nosale_quit(self, pos, text):
        self.send(self.rng.choice("YN"))

    def p_store_listing(self, pos, text):
        self.send(self.rng.choice("NR"))

    def p_deposit(self, pos, text):
        self.send("%d\r" % self.rng.randint(1, 20))

    def p_withdraw(self, pos, text):
        self.send("%d\r" % self.rng.randint(1, 20))

    def p_dump(self, pos, text):
        self.send("Y" if self.goal == "dump" and self.rng.random() < 0.3 else "N")

    def p_view(self, pos, text):
        self.send(self.rng.choice("TA"))

    def p_restart_sure(self, pos, text):
        self.send("Y" if self.goal == "restart" else "N")

    def p_buy(self, pos, text):
        self.send(self.rng.choice(["%d" % self.rng.randint(1, 60), "0", "x", "99999999"]) + "\r")

    def p_sell_shares(self, pos, text):
        self.send("%d\r" % self.rng.randint(0, 40))

    def p_kill_messages(self, pos, text):
        self.send("Y" if self.rng.random() < 0.3 else "N")

    def p_recipient(self, pos, text):
        r = self.rng
        if r.random() < 0.05:
            self.gs["recipient"] = None
            return self.send("LIST\r")
        alias = r.choice(self.soak.node_targets[self.node] + self.soak.all_caller_aliases())
        self.gs["recipient"] = alias
        self.send((alias[:r.randint(4, len(alias))] if r.random() < 0.5 else alias) + "\r")

    def p_recipient_confirm(self, pos, text):
        line = self.screen.since(pos - 80)
        want = self.gs.get("recipient")
        self.send("Y" if (want and ("Is " + want + " who") in line) or self.rng.random() < 0.1 else "N")

    def message_line(self):
        r = self.rng
        words = ["scrap", "junk", "heap", "^gold^", "{tin}", "copper", "@bolt@", "|nut|", "~x~", "%*"]
        return " ".join(r.choice(words) for _ in range(r.randint(1, 9)))[:70]

    def p_editor(self, pos, text):
        lines = [self.message_line() for _ in range(self.rng.randint(1, 5))]
        lines += [""] * (5 - len(lines))
        self.send("".join(l + "\r" for l in lines))

    def p_wall_editor(self, pos, text):
        lines = [self.message_line() for _ in range(self.rng.randint(1, 10))]
        lines += [""] * (10 - len(lines))
        self.send("".join(l + "\r" for l in lines))

    def p_anonymous(self, pos, text):
        self.send(self.rng.choice("YN"))

    def p_save(self, pos, text):
        save = self.rng.random() < 0.85
        self.soak.count("action", "messages: saved" if save else "messages: aborted")
        self.send("S" if save else "A")

    def p_wall_next(self, pos, text):
        self.send(self.rng.choice("NNQ"))

    def p_top_ten(self, pos, text):
        self.rec["topten"] = True
        self.send("Y" if self.rng.random() < 0.3 else "N")

    def p_conceal(self, pos, text):
        if "don't have that much cash" in self.screen.since(pos):
            return self.send("\r")
        self.soak.count("action", "quit: conceal offered")
        self.send("Y" if self.rng.random() < 0.4 else "N")

    def p_prime(self, pos, text):
        if "costs more cash" in self.screen.since(pos):
            return self.send("\r")
        self.soak.count("action", "quit: prime offered")
        self.send("Y" if self.rng.random() < 0.4 else "N")

    def p_cursed_sale(self, pos, text):
        self.send(self.rng.choice("YN"))

    # ----- covert actions: the target, the snapshots and the check of the move
    def p_target(self, pos, text):
        p = self.pending
        if p is None:
            return self.send("Q\r")
        r = self.rng.random()
        if r < 0.04:
            return self.send("L\r")
        if r < 0.06:
            self.pending = None
            return self.send("Q\r")
        self.send(p["target"] + "\r")

    def p_target_confirm(self, pos, text):
        line = self.screen.since(pos - 60)
        p = self.pending
        if p is None or ("Is " + p["target"] + " who you want?") not in line:
            return self.send("N")
        if p.get("confirmed") == pos:
            return self.wait()       # answered already: the action is still under way
        p["confirmed"] = pos
        self.snapshot()
        p["start"] = self.screen.end
        self.send("Y")

    def snapshot(self):
        p = self.pending
        p["own0"] = self.own()
        p["tgt0"] = self.target(p["target"])
        t = self.soak.targets[p["target"]]
        if t["last"] is not None and not t["uncertain"]:
            from moves import diff
            d = diff(t["last"], p["tgt0"])
            if d:
                self.soak.problem("target %s changed between two of its actions: %s"
                                  % (p["target"], "; ".join(d)))
        t["busy"] = True

    def p_blackball_store(self, pos, text):
        if self.pending is None:
            return self.send("1\r")
        self.pending["store"] = self.rng.randint(1, 20)
        self.send("%d\r" % self.pending["store"])

    def choose_slot(self, record, prefer_cursed):
        slots = [i for i in range(1, 31) if not rec.slot_empty(record["Items"][i])]
        cursed = [i for i in slots if record["Items"][i][0].startswith("CURSED")]
        if prefer_cursed and cursed and self.rng.random() < 0.7:
            return self.rng.choice(cursed)
        return self.rng.choice(slots) if slots else 1

    def pick_item(self, record_key, prefer_cursed):
        """The item prompt of a plant (own slots) or a steal (the target's slots)."""
        p = self.pending
        if p is None:
            return self.send("1\r")
        if self.rng.random() < 0.05:
            return self.send("V\r")
        self.snapshot()
        p["slot"] = self.choose_slot(p[record_key], prefer_cursed)
        self.send("%d\r" % p["slot"])

    def p_plant_item(self, pos, text):
        self.pick_item("own0", True)

    def p_steal_item(self, pos, text):
        self.pick_item("tgt0", False)

    def finish_action(self):
        """The records after the action, checked against the ones before."""
        p, self.pending = self.pending, None
        if p is None:
            return
        s = self.soak
        t = s.targets[p["target"]]
        t["busy"] = False
        if "own0" not in p:
            s.count("move", "%s: no target chosen" % p["name"])
            return
        own1, tgt1 = self.own(), self.target(p["target"])
        text = self.screen.since(p["start"])
        result, problems = check_move(p["action"], p, p["own0"], p["tgt0"], own1, tgt1, text,
                                      s.rules, s.share_price)
        s.count("move", "%s: %s" % (p["name"], result))
        for pr in problems:
            s.problem("%s on %s by node %d (%s): %s" % (p["name"], p["target"], self.node,
                                                         self.player["alias"], pr))
        t["last"], t["uncertain"] = tgt1, False
        t["actions"] += 1

    def drop_action(self, why):
        p, self.pending = self.pending, None
        if p is None:
            return
        t = self.soak.targets[p["target"]]
        t["busy"] = False
        if "own0" in p:
            t["uncertain"], t["last"] = True, None
            self.soak.count("move", "left out: %s during %s" % (why, p["name"]))

    # ----- screen handlers
    def s_main(self, pos):
        self.finish_action()
        self.close_visit()
        if time.monotonic() > self.soak.deadline:
            self.plan = []
        if not self.plan:
            self.plan = ["quit"]
        self.goal = self.plan.pop(0)
        self.gs = {"pos": pos}
        if self.goal == "attack":
            own = self.own()
            if own is None or own["AttacksLeft"] <= 0:
                self.soak.count("action", "attack: none left")
        self.send(GOAL_KEYS[self.goal])

    def steps(self, pos, keys, low, high):
        gs = self.gs
        if "todo" not in gs:
            gs["todo"] = [self.rng.choice(keys) for _ in range(self.rng.randint(low, high))]
        if gs["todo"]:
            return self.send(gs["todo"].pop(0))
        self.send("M")

    def s_scrounge(self, pos):
        gs = self.gs
        if "visit" not in gs:
            gs["visit"] = {"finds": 0, "left": False, "start": pos}
            self.rec["visits"].append(gs["visit"])
        self.steps(pos, "L", 1, 8)
        if not gs["todo"] and gs.get("leaving") is None:
            gs["leaving"] = self.screen.end

    def close_visit(self):
        v = self.gs.get("visit")
        if v is None or v["left"]:
            return
        text = self.screen.since(v["start"])
        v["value"] = sum(money(x.split("Estimated value is", 1)[1]) or 0
                         for x in text.split("\n") if "Estimated value is" in x)
        v["left"] = self.gs.get("leaving") is not None

    def s_bank(self, pos):
        self.steps(pos, "DW", 1, 3)

    def s_helpers(self, pos):
        self.steps(pos, "L", 1, 3)

    def s_levels(self, pos):
        self.steps(pos, "SCKPB", 1, 3)

    def s_equip(self, pos):
        self.steps(pos, "HFPW", 1, 3)

    def s_exchange(self, pos):
        self.steps(pos, "BBSSV", 1, 3)

    def s_messages(self, pos):
        keys = "RKE" if self.goal == "messages" else "WG"
        self.steps(pos, keys, 1, 3)

    def s_attack(self, pos):
        self.finish_action()
        gs = self.gs
        gs.setdefault("actions", self.rng.randint(1, 6))
        own = self.own()
        if gs["actions"] <= 0 or own is None or own["AttacksLeft"] <= 0 or self.goal != "attack":
            return self.send("M")
        gs["actions"] -= 1
        names = {"T": "plant", "A": "spy", "B": "blackball", "E": "embezzle", "C": "coerce",
                 "S": "steal", "F": "shoot"}
        action = self.rng.choices("TABECSF", [3, 2, 2, 3, 3, 4, 3])[0]
        free = [a for a in self.soak.node_targets[self.node] if not self.soak.targets[a]["busy"]]
        self.pending = {"action": action, "name": names[action], "target": self.rng.choice(free)}
        self.send(action)

    # ----- faults and the end
    def inject(self, kind, planned=True):
        s = self.soak
        where = self.where()
        entry = {"t": round(time.monotonic() - s.t0, 3), "wall": time.strftime("%H:%M:%S"),
                 "node": self.node, "pid": self.pid, "kind": kind, "where": where,
                 "name": self.player["name"], "planned": planned}
        self.rec["fault"] = entry
        self.fault_at = time.monotonic()
        s.log_fault(entry)
        if self.pending is not None:
            self.drop_action(kind)
        if kind == "hangup":
            self.close_line()
        elif kind == "sighup":
            os.kill(self.pid, signal.SIGHUP)
        elif kind == "sigterm":
            os.kill(self.pid, signal.SIGTERM)
        else:
            os.kill(self.pid, signal.SIGKILL)

    def finish(self, fault):
        """Waits for the door to end (15 s after a hang-up or a signal) and records how it ended."""
        s = self.soak
        if self.pending is not None:
            self.drop_action("end of session")
        if fault is None:
            self.close_visit()
        limit = time.monotonic() + 15
        status = None
        while time.monotonic() < limit:
            pid, st = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                status = st
                break
            if self.fd is not None:
                try:
                    self.pump(0.05, 0.2)
                except OSError:
                    pass
            else:
                time.sleep(0.05)
        if status is None:
            self.rec["problems"].append("did not end within 15 s of %s" % (fault or "the end of its line"))
            if os.environ.get("SOAK_STACKS"):
                import subprocess
                out = subprocess.run(["gdb", "-p", str(self.pid), "-batch", "-ex", "bt"],
                                     capture_output=True, text=True, timeout=60).stdout
                with open(os.path.join(s.work, "stack%d.txt" % self.pid), "w") as f:
                    f.write(out)
            os.kill(self.pid, signal.SIGKILL)
            _, status = os.waitpid(self.pid, 0)
            self.rec["fault"] = self.rec["fault"] or {"kind": "kill", "planned": False}
        if self.fd is not None:
            try:
                while self.pump(0.05, 0.3):
                    if time.monotonic() > limit + 2:
                        break
            except OSError:
                pass
            self.count_seen()
            self.close_line()
        if os.WIFSIGNALED(status):
            sig = os.WTERMSIG(status)
            self.rec["exit"] = ("signal", sig)
            sent = {"kill": signal.SIGKILL, "sigterm": signal.SIGTERM, "sighup": signal.SIGHUP,
                    "hangup": signal.SIGHUP}.get(fault)
            if sig != signal.SIGKILL or fault != "kill":
                if sig == sent:
                    self.rec["problems"].append(
                        "ended by %s instead of ending the session as after a hang-up"
                        % signal.Signals(sig).name)
                else:
                    self.rec["problems"].append("ended by %s, which it was not sent"
                                                % signal.Signals(sig).name)
        else:
            code = os.WEXITSTATUS(status)
            self.rec["exit"] = ("exit", code)
            if code == 86:
                self.rec["problems"].append("the sanitizer reported an error (exit 86)")
        self.rec["end"] = time.monotonic() - s.t0
        if fault in ("hangup", "sighup", "sigterm") and getattr(self, "fault_at", None):
            self.rec["ended_after"] = time.monotonic() - self.fault_at
        return self.rec
