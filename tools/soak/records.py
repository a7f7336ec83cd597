"""The game directory's files as the soak reads them: the 1711-byte player record decoded field by
field, a record built from scratch, and the rules every stored value must keep."""
import os
import re
import struct

RECORD_SIZE = 1711
ITEM_SIZE = 38
SLOTS = 30
STORES = 20

SPECIAL_ITEMS = {
    "BOOK OF SCROUNGE": 10, "BOOK OF PILFER": 10, "BOOK OF BARGAIN": 10, "BOOK OF CHARISMA": 10,
    "BOOK OF KISMET": 10, "BOOK OF KNOWLEDGE": 10, "BOOK OF WEAPONRY": 10,
    "CURSED BOOK OF SCROUNGE": -10, "CURSED BOOK OF PILFER": -10, "CURSED BOOK OF BARGAIN": -10,
    "CURSED BOOK OF CHARISMA": -10, "CURSED BOOK OF KISMET": -10,
    "CURSED BOOK OF KNOWLEDGE": -10, "CURSED BOOK OF WEAPONRY": -10,
    "BRINDLOX DOGS BONE": 1,
}

# Offsets of the record's fields.
_LONGS = {"Bargain": 96, "Kismet": 100, "Scrounge": 104, "Charisma": 108, "Pilfer": 112,
          "Helpers": 116, "HelperSearches": 1532, "AttacksLeft": 1707}
STATS = ("Bargain", "Kismet", "Scrounge", "Charisma", "Pilfer")


def _text(b):
    return b.decode("latin-1")


def decode(raw):
    """One record as a dict; money in ten-thousandths (int), Tally as its 10-byte texts."""
    assert len(raw) == RECORD_SIZE
    r = {
        "RealName": _text(raw[0:50]),
        "Alias": _text(raw[50:70]),
        "Cash": struct.unpack_from("<q", raw, 70)[0],
        "LastPlayed": _text(raw[78:88]),
        "ScroungesToday": struct.unpack_from("<q", raw, 88)[0],
        "Node": _text(raw[1536:1539]),
    }
    for name, off in _LONGS.items():
        r[name] = struct.unpack_from("<i", raw, off)[0]
    r["Tally"] = [_text(raw[120 + 10 * i:130 + 10 * i]).rstrip() for i in range(11)]
    r["Items"] = []
    for i in range(SLOTS + 1):
        r["Items"].append((_text(raw[230 + 30 * i:260 + 30 * i]).rstrip(),
                           struct.unpack_from("<i", raw, 1160 + 4 * i)[0],
                           struct.unpack_from("<q", raw, 1284 + 8 * i)[0]))
    r["BadBargains"] = list(struct.unpack_from("<21i", raw, 1539))
    r["StoreSales"] = list(struct.unpack_from("<21i", raw, 1623))
    return r


def _pad(text, n):
    return text.encode("latin-1")[:n].ljust(n, b" ")


def encode(r):
    out = bytearray(RECORD_SIZE)
    out[0:50] = _pad(r["RealName"], 50)
    out[50:70] = _pad(r["Alias"], 20)
    struct.pack_into("<q", out, 70, r["Cash"])
    out[78:88] = _pad(r["LastPlayed"], 10)
    struct.pack_into("<q", out, 88, r["ScroungesToday"])
    for name, off in _LONGS.items():
        struct.pack_into("<i", out, off, r[name])
    for i in range(11):
        out[120 + 10 * i:130 + 10 * i] = _pad(r["Tally"][i], 10)
    for i, (name, cond, value) in enumerate(r["Items"]):
        out[230 + 30 * i:260 + 30 * i] = _pad(name, 30)
        struct.pack_into("<i", out, 1160 + 4 * i, cond)
        struct.pack_into("<q", out, 1284 + 8 * i, value)
    out[1536:1539] = _pad(r["Node"], 3)
    struct.pack_into("<21i", out, 1539, *r["BadBargains"])
    struct.pack_into("<21i", out, 1623, *r["StoreSales"])
    return bytes(out)


def num_text(v):
    """A number as the game stores it in a text field: a leading blank when not negative."""
    v = int(v)
    return (" " if v >= 0 else "") + str(v)


def tally_value(r, i):
    m = re.match(r"\s*(-?\d+(\.\d*)?)", r["Tally"][i])
    return float(m.group(1)) if m else 0.0


def set_tally(r, i, v):
    r["Tally"][i] = num_text(v)


def empty_slot():
    return ("EMPTY", 0, 0)


def slot_empty(item):
    return item[0].strip() == "EMPTY"


def item_count(r):
    return sum(1 for it in r["Items"][1:] if not slot_empty(it))


def first_free(r):
    for i in range(1, SLOTS + 1):
        if slot_empty(r["Items"][i]):
            return i
    return 0


def new_record(real, alias, node="999"):
    return {
        "RealName": real, "Alias": alias, "Cash": 2000 * 10000, "LastPlayed": "",
        "ScroungesToday": 10 * 10000, "Node": node, "Bargain": 10, "Kismet": 10, "Scrounge": 10,
        "Charisma": 10, "Pilfer": 10, "Helpers": 0, "HelperSearches": 0, "AttacksLeft": 0,
        "Tally": ["0"] * 11, "Items": [empty_slot() for _ in range(SLOTS + 1)],
        "BadBargains": [0] * 21, "StoreSales": [0] * 21,
    }


def read_items(path):
    """The item database: (name, price in ten-thousandths) per record."""
    data = open(path, "rb").read()
    out = []
    for n in range(len(data) // ITEM_SIZE):
        rec = data[n * ITEM_SIZE:(n + 1) * ITEM_SIZE]
        out.append((_text(rec[:30]).rstrip(), struct.unpack_from("<q", rec, 30)[0]))
    return out


def found_value(price, cond, name):
    """An item's estimated value when found: the price by its condition, books by 100, at least 1
    (whole dollars, in ten-thousandths)."""
    factor = 100.0 if "BOOK OF" in name else struct.unpack("<f", struct.pack("<f", cond / 100.0))[0]
    whole = int((price / 10000.0) * factor // 1)
    return max(1, whole) * 10000


def read_players(path):
    data = open(path, "rb").read() if os.path.exists(path) else b""
    return [decode(data[i * RECORD_SIZE:(i + 1) * RECORD_SIZE])
            for i in range(len(data) // RECORD_SIZE)], len(data) % RECORD_SIZE


def read_player(path, n):
    with open(path, "rb") as f:
        f.seek((n - 1) * RECORD_SIZE)
        raw = f.read(RECORD_SIZE)
    return decode(raw) if len(raw) == RECORD_SIZE else None


DATE = re.compile(r"^\d\d-\d\d-\d{4}$")
NUMBER = re.compile(r"^\s*-?\d+$")


def check_record(n, r, rules, prices):
    """Every value of record n that the rules do not allow, as texts."""
    bad = []

    def need(cond, what):
        if not cond:
            bad.append("record %d (%s): %s" % (n, r["Alias"].strip(), what))

    need(r["RealName"].strip() != "" and r["RealName"] == r["RealName"].upper(), "real name %r" % r["RealName"])
    alias = r["Alias"].rstrip()
    need(alias == "STARTOVER" or (alias.strip() and re.fullmatch(r"[A-Z ]+", alias)),
         "alias %r" % r["Alias"])
    need(r["Cash"] >= 0, "cash %s" % (r["Cash"] / 10000))
    need(DATE.match(r["LastPlayed"]) is not None, "last played %r" % r["LastPlayed"])
    need(r["ScroungesToday"] >= 0 and r["ScroungesToday"] % 10000 == 0,
         "scrounges today %s" % (r["ScroungesToday"] / 10000))
    for s in STATS:
        need(10 <= r[s] <= 25, "%s %d" % (s, r[s]))
    need(0 <= r["Helpers"] <= rules["MaxHelpers"], "helpers %d" % r["Helpers"])
    need(0 <= r["HelperSearches"] <= rules["HelperSearchesPerDay"],
         "helper searches %d" % r["HelperSearches"])
    need(0 <= r["AttacksLeft"] <= rules["AttacksPerDay"], "attacks left %d" % r["AttacksLeft"])
    node = r["Node"].strip()
    need(node == "999" or (node.isdigit() and 1 <= int(node) <= rules["Nodes"]), "node %r" % r["Node"])
    markers = {1: ("STARTOVER",), 2: ("CONCEAL",), 4: (), 6: ("PRIME",)}
    for i in range(1, 11):
        t = r["Tally"][i].strip()
        if i in markers:
            need(t in ("0",) + markers[i], "Tally(%d) %r" % (i, r["Tally"][i]))
            continue
        need(NUMBER.match(t) is not None, "Tally(%d) %r is no whole number" % (i, r["Tally"][i]))
        if NUMBER.match(t) is None:
            continue
        v = int(t)
        if i == 3:
            need(v >= 0, "shares %d" % v)
        elif i == 5:
            need(0 <= v <= rules["MaxBanked"], "banked scrounges %d" % v)
        else:
            need(0 <= v <= 10, "equipment Tally(%d) level %d" % (i, v))
    for i in range(1, SLOTS + 1):
        name, cond, value = r["Items"][i]
        if slot_empty(r["Items"][i]):
            need(cond == 0 and value == 0, "free slot %d holds condition %d value %d" % (i, cond, value))
            continue
        trimmed = name.strip()
        need(trimmed in prices or trimmed in SPECIAL_ITEMS, "slot %d item %r is no known item" % (i, name))
        need(20 <= cond <= 99, "slot %d condition %d" % (i, cond))
        options = prices.get(trimmed, [])
        if trimmed in SPECIAL_ITEMS:
            options = [SPECIAL_ITEMS[trimmed] * 10000]
        ok = any(abs(value - found_value(p, cond, trimmed)) <= 10000 for p in options)
        need(ok, "slot %d %s at %d%% is valued %s" % (i, trimmed, cond, value / 10000))
    for s in range(1, STORES + 1):
        need(r["BadBargains"][s] >= 0, "bad bargains at store %d: %d" % (s, r["BadBargains"][s]))
        need(r["StoreSales"][s] >= 0, "sales at store %d: %d" % (s, r["StoreSales"][s]))
    return bad


def read_lines(path):
    if not os.path.exists(path):
        return []
    data = open(path, "rb").read().decode("latin-1")
    return data.replace("\r\n", "\n").split("\n")[:-1] if data else []


def field_number(path):
    lines = read_lines(path)
    return float(lines[0]) if lines and re.fullmatch(r"-?\d+(\.\d+)?", lines[0].strip()) else None


def find_file(directory, name):
    """A file of the game directory under whatever spelling it was created."""
    for entry in os.listdir(directory):
        if entry.upper() == name.upper():
            return os.path.join(directory, entry)
    return None
