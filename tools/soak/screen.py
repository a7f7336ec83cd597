"""The caller's side of the line as text: ANSI sequences dropped (a cursor placement becomes a line
break so texts at different places never run together), telnet commands taken out and answered,
and the terminal queries the door sends noticed."""

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240


class Screen:
    KEEP = 40000

    def __init__(self, telnet=False):
        self.text = ""
        self.base = 0          # absolute position of text[0]
        self.telnet = telnet
        self.state = "text"
        self.csi = ""
        self.tstate = None
        self.replies = b""     # telnet answers owed to the door
        self.queries = []      # terminal queries seen: "position", "rip"
        self.raw_bytes = 0

    @property
    def end(self):
        return self.base + len(self.text)

    def since(self, pos):
        return self.text[max(0, pos - self.base):]

    def rfind(self, needle, start=0):
        i = self.text.rfind(needle, max(0, start - self.base))
        return -1 if i < 0 else self.base + i

    def _telnet(self, b):
        """True when byte b belongs to a telnet command."""
        if self.tstate is None:
            if b == IAC:
                self.tstate = "iac"
                return True
            return False
        if self.tstate == "iac":
            if b == IAC:
                self.tstate = None
                return False          # a doubled 255 is one data byte
            if b in (DO, DONT, WILL, WONT):
                self.tstate = b
            elif b == SB:
                self.tstate = "sb"
            else:
                self.tstate = None
            return True
        if self.tstate in (DO, WILL):
            # Refuse everything but the door echoing and suppressing go-ahead.
            if self.tstate == WILL and b in (1, 3):
                self.replies += bytes([IAC, DO, b])
            else:
                self.replies += bytes([IAC, DONT if self.tstate == WILL else WONT, b])
            self.tstate = None
            return True
        if self.tstate in (DONT, WONT):
            self.tstate = None
            return True
        if self.tstate == "sb":
            if b == IAC:
                self.tstate = "sbiac"
            return True
        if self.tstate == "sbiac":
            self.tstate = None if b == SE else "sb"
            return True
        self.tstate = None
        return True

    def feed(self, data):
        self.raw_bytes += len(data)
        out = []
        for b in data:
            if self.telnet and self._telnet(b):
                continue
            c = chr(b)
            if self.state == "text":
                if b == 27:
                    self.state = "esc"
                elif c == "\n":
                    out.append("\n")
                elif b >= 32 or c == "\t":
                    out.append(c)
            elif self.state == "esc":
                if c == "[":
                    self.state, self.csi = "csi", ""
                else:
                    self.state = "text"
            else:  # csi
                if 0x40 <= b <= 0x7E:
                    if c in "Hf":
                        out.append("\n")
                    elif c == "n" and self.csi == "6":
                        self.queries.append("position")
                    elif c == "!" or self.csi == "!":
                        self.queries.append("rip")
                    self.state = "text"
                elif c == "!" and self.csi == "":
                    # Esc [ ! is the RIP query: '!' is an intermediate byte with no final byte.
                    self.queries.append("rip")
                    self.state = "text"
                else:
                    self.csi += c
                    if len(self.csi) > 32:
                        self.state = "text"
        self.text += "".join(out)
        if len(self.text) > 2 * self.KEEP:
            cut = len(self.text) - self.KEEP
            self.text = self.text[cut:]
            self.base += cut

    def positions(self, needle, start):
        """Every place of `needle` at or after absolute position `start`."""
        i = max(0, start - self.base)
        while True:
            i = self.text.find(needle, i)
            if i < 0:
                return
            yield self.base + i
            i += 1
