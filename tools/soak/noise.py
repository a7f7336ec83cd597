"""A caller who sends line noise: random 8-bit bytes, NULs, telnet commands (IAC) on a telnet
channel, escape sequences cut in half, long lines and bursts of keys, then hangs up. The door must
neither crash nor hang, and must end within 15 s of the hang-up."""
import os
import time

from caller import Session

CUT_ESCAPES = [b"\x1b", b"\x1b[", b"\x1b[1;", b"\x1b[12;4", b"\x1bO", b"\x1b[?", b"\x1b[2", b"\x1b[1;1"]


class NoiseSession(Session):
    def burst(self):
        r = self.rng
        kind = r.choices(["bytes", "nul", "iac", "escape", "keys", "line"], [4, 1, 2, 2, 3, 1])[0]
        self.soak.count("noise", kind)
        if kind == "bytes":
            return bytes(r.randint(0, 255) for _ in range(r.randint(1, 64)))
        if kind == "nul":
            return b"\0" * r.randint(1, 32)
        if kind == "iac":
            cmd = r.choice([240, 241, 246, 249, 250, 251, 252, 253, 254, 255, r.randint(0, 255)])
            out = bytes([255, cmd])
            if cmd >= 251 or cmd == 250:
                out += bytes([r.randint(0, 255)])
            if cmd == 250 and r.random() < 0.5:
                out += bytes(r.randint(0, 255) for _ in range(r.randint(0, 20)))
            return out if r.random() < 0.8 else b"\xff"
        if kind == "escape":
            return r.choice(CUT_ESCAPES)
        if kind == "keys":
            return bytes(r.choice(b"GSWFBDEJAMLVHCRQYNKP0123456789\r\r\r ") for _ in range(r.randint(1, 12)))
        return bytes(r.randint(32, 126) for _ in range(r.randint(100, 1200))) + b"\r"

    def raw_send(self, data):
        try:
            if self.sock is not None:
                self.sock.sendall(data)
            else:
                os.write(self.fd, data)
        except OSError:
            pass

    def run(self):
        s = self.soak
        self.spawn()
        if not s.args.noise_at_once:
            # The noise starts once the door has taken the line (its first output): keys typed
            # on a still-cooked pty before then are turned into signals by the terminal itself.
            while self.screen.raw_bytes == 0 and time.monotonic() < self.t0 + 30:
                if not self.pump(0.02, 0.5):
                    return self.finish(None)
        length = self.rng.uniform(3, 60)
        end = min(self.t0 + length, s.deadline)
        while time.monotonic() < end:
            if self.screen.queries and self.rng.random() < 0.7:
                self.screen.queries.pop(0)
                self.raw_send(b"\x1b[1;1R")
            self.raw_send(self.burst())
            if not self.pump(0.02, self.rng.choice([0.01, 0.05, 0.2, 0.5])):
                self.count_seen()
                return self.finish(None)     # the door ended the session itself
        self.count_seen()
        kind = self.rng.choice(["hangup", "hangup", "sighup", "sigterm"])
        self.inject(kind)
        return self.finish(kind)
