"""An 80x25 drawing surface for the game's screen files, written out in colour (ANSI + CP437)
or plain (printable ASCII) form."""

WIDTH = 79          # last column a screen draws in; column 80 is left alone so no line wraps
DEFAULT = (7, 0)    # grey on black

# PC colour number -> ANSI colour digit.
_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

# Plain stand-ins for the drawing characters.
_PLAIN = {
    '═': '=', '║': '|', '─': '-', '│': '|',
    '╔': '+', '╗': '+', '╚': '+', '╝': '+', '┌': '+', '┐': '+', '└': '+', '┘': '+',
    '╟': '+', '╢': '+', '╠': '+', '╣': '+', '╤': '+', '╧': '+', '╪': '+', '┼': '+',
    '╞': '+', '╡': '+', '┬': '+', '┴': '+', '├': '+', '┤': '+', '╦': '+', '╩': '+',
    '░': '.', '▒': ':', '▓': '%', '█': '#', '▄': '_', '▀': '~', '▌': '|', '▐': '|',
    '·': '.', '■': '*', '»': '>', '«': '<', '°': 'o',
}


class Screen:
    def __init__(self):
        self.cells = {}  # (row, col) -> (char, attr)

    def put(self, row, col, text, attr=DEFAULT):
        for i, ch in enumerate(text):
            c = col + i
            assert 1 <= c <= WIDTH, (row, col, text)
            assert 1 <= row <= 22, (row, text)
            self.cells[(row, c)] = (ch, attr)

    def char(self, row, col):
        return self.cells.get((row, col), (' ', DEFAULT))[0]

    def center(self, row, text, attr=DEFAULT, c1=1, c2=WIDTH):
        col = c1 + (c2 - c1 + 1 - len(text)) // 2
        self.put(row, col, text, attr)

    def fill(self, row, col, width, attr):
        self.put(row, col, ' ' * width, attr)

    def box(self, r1, c1, r2, c2, attr, sides=None):
        """A double-line frame; `sides` limits the rows that get side bars."""
        self.put(r1, c1, '╔' + '═' * (c2 - c1 - 1) + '╗', attr)
        if r2 is not None:
            self.put(r2, c1, '╚' + '═' * (c2 - c1 - 1) + '╝', attr)
        last = r2 if r2 is not None else 22
        for r in range(r1 + 1, last):
            if sides is None or r in sides:
                self.put(r, c1, '║', attr)
                self.put(r, c2, '║', attr)

    def hdiv(self, row, c1, c2, attr):
        """A single rule across a frame, joined to its double sides."""
        self.put(row, c1, '╟' + '─' * (c2 - c1 - 1) + '╢', attr)

    def vdiv(self, col, r1, r2, attr):
        """A single bar down a frame, joined to the rules it meets."""
        for r in range(r1, r2 + 1):
            under = self.char(r, col)
            if r == r1:
                ch = {'═': '╤', '─': '┬'}.get(under, '│')
            elif r == r2:
                ch = {'═': '╧', '─': '┴'}.get(under, '│')
            else:
                ch = {'─': '┼'}.get(under, '│')
            self.put(r, col, ch, attr)

    def key(self, row, col, k, label, key_attr=(14, 0), text_attr=(7, 0), br_attr=(8, 0)):
        self.put(row, col, '[', br_attr)
        self.put(row, col + 1, k, key_attr)
        self.put(row, col + 2, ']', br_attr)
        self.put(row, col + 4, label, text_attr)

    def rows_used(self):
        return max(r for (r, _c), (ch, a) in self.cells.items()) if self.cells else 0

    def blank(self, row, col, width):
        return all(self.char(row, c) == ' ' for c in range(col, col + width))

    # ---- output ----------------------------------------------------------------------------

    def _row_cells(self, row):
        last = 0
        for c in range(1, WIDTH + 1):
            ch, a = self.cells.get((row, c), (' ', DEFAULT))
            if ch != ' ' or a[1] != 0:
                last = c
        return [self.cells.get((row, c), (' ', DEFAULT)) for c in range(1, last + 1)]

    def colour(self, positioned=False):
        lines = []
        for row in range(1, self.rows_used() + 1):
            cells = self._row_cells(row)
            if positioned and not cells:
                continue
            out = b'\x1b[%d;1H' % row if positioned else b''
            if positioned and not lines:
                # Cursor-left at column 1 moves nothing, but it is the mark by which the
                # display sends the file as one positioned piece instead of paging it.
                out += b'\x1b[D'
            cur = None
            i = 0
            while i < len(cells):
                ch, a = cells[i]
                if positioned and ch == ' ' and a[1] == 0:
                    j = i
                    while j < len(cells) and cells[j][0] == ' ' and cells[j][1][1] == 0:
                        j += 1
                    if j - i >= 3:
                        out += b'\x1b[%dC' % (j - i)
                        i = j
                        continue
                if a != cur:
                    out += sgr(a)
                    cur = a
                out += ch.encode('cp437')
                i += 1
            if cells:
                out += b'\x1b[0m'
            lines.append(out)
        data = b'\r\n'.join(lines) + b'\r\n'
        if positioned:
            assert b'\x1b[D' in data
        return data

    def plain(self):
        lines = []
        for row in range(1, self.rows_used() + 1):
            text = ''.join(_PLAIN.get(ch, ch) for ch, _a in self._row_cells(row)).rstrip()
            assert all(32 <= ord(ch) < 127 for ch in text), text
            lines.append(text.encode('ascii'))
        return b'\r\n'.join(lines) + b'\r\n'


def sgr(attr):
    fg, bg = attr[0], attr[1]
    blink = len(attr) > 2 and attr[2]
    parts = ['0']
    if fg > 7:
        parts.append('1')
    if blink:
        parts.append('5')
    parts.append('3%d' % _ANSI[fg & 7])
    parts.append('4%d' % _ANSI[bg & 7])
    return ('\x1b[' + ';'.join(parts) + 'm').encode('ascii')
