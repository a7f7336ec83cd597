"""What a covert action may change: the target's record and the actor's, before and after, checked
against the outcome the caller's screen reported. Goods moved between two players must leave one
record and arrive in the other exactly once; everything else stays as it was."""
import copy
import re

import records as rec

MONEY = re.compile(r"\$([\d,]*)")


def money(text):
    m = MONEY.search(text)
    if not m:
        return None
    digits = m.group(1).replace(",", "")
    return int(digits) * 10000 if digits else 0


def format_money(raw):
    whole = int(round(raw / 10000.0))
    return "$" + ("{:,}".format(whole) if whole else "")


def pay_bill(r, bill, price):
    """The hospital bill paid from cash, and when cash runs short, by shares (no cash for them)."""
    r = copy.deepcopy(r)
    cash = r["Cash"]
    if (cash - bill) // 10000 < 0:
        missing = (bill - cash) // 10000
        r["Cash"] = 0
        held = rec.tally_value(r, 3)
        sold = int(missing / (price / 10000.0)) if price > 0 else 0
        sold = min(max(sold, 0), max(0, int(held)))
        rec.set_tally(r, 3, int(held - sold))
        cash = 0
    if (cash - bill) // 10000 >= 0:
        r["Cash"] = (cash - bill) // 10000 * 10000
    return r


def diff(a, b):
    """The fields in which two decoded records differ."""
    out = []
    for k in a:
        if k in ("Items", "Tally", "BadBargains", "StoreSales"):
            for i, (x, y) in enumerate(zip(a[k], b[k])):
                if i and x != y:
                    out.append("%s(%d) %r -> %r" % (k, i, x, y))
        elif a[k] != b[k]:
            out.append("%s %r -> %r" % (k, a[k], b[k]))
    return out


def outcome(action, text):
    """The outcome the screen showed for an action: a short word for the figures."""
    table = [
        ("has no items to steal!", "nothing"), ("You have no room left", "no room"),
        ("has no free space!", "no space"), ("You have nothing to trade!", "nothing"),
        ("caught you trying to plant", "caught"), ("You were caught!", "caught"),
        ("has no stocks to embezzle!", "nothing"), ("You embezzled", "won"),
        ("has no helpers to coerce!", "nothing"), ("They won't go with you!", "lost"),
        ("You coerced", "won"), ("locked out of all the stores", "nothing"),
        ("and won't do it!", "lost"), ("You pursuade them", "won"),
        ("You find out the following info!", "won"),
        ("You can't find anyone willing to talk to you!", "lost"),
        ("You have no weapon to attack with!!", "no weapon"),
        ("is already too bad off!", "nothing"), ("DAMAGE:", "hit"), ("You hit him for", "hit"),
        ("You MISSED him!", "missed"), ("No player found by that name!", "no target"),
        ("at the brindlox!", "online"),
    ]
    for needle, word in table:
        if needle in text:
            return word
    return "unknown"


def check(action, pend, own0, tgt0, own1, tgt1, text, rules, price):
    """Problems with one action's records; empty when the move adds up."""
    problems = []
    want_tgt = copy.deepcopy(tgt0)
    items_moved = None
    result = outcome(action, text)
    if action in "ST" and "slot" in pend and result not in ("caught", "nothing", "no room", "no space"):
        result = "won"
    if action == "S" and result == "won":
        slot = pend["slot"]
        item = tgt0["Items"][slot]
        want_tgt["Items"][slot] = rec.empty_slot()
        free = rec.first_free(own0)
        want_own_items = list(own0["Items"])
        want_own_items[free] = item
        items_moved = (want_own_items, item)
    elif action == "T" and result == "won":
        slot = pend["slot"]
        item = own0["Items"][slot]
        free = rec.first_free(tgt0)
        want_tgt["Items"][free] = item
        want_own_items = list(own0["Items"])
        want_own_items[slot] = rec.empty_slot()
        items_moved = (want_own_items, item)
    elif action == "E" and result == "won":
        m = re.search(r"You embezzled (\d+) shares", text)
        amount = int(m.group(1)) if m else -1
        held = rec.tally_value(tgt0, 3)
        top = max(1, int(held * 4 / 100))
        if not 1 <= amount <= max(top, 1):
            problems.append("embezzled %d of %d shares" % (amount, held))
        rec.set_tally(want_tgt, 3, int(held - amount))
        got = rec.tally_value(own1, 3) - rec.tally_value(own0, 3)
        if got != amount:
            problems.append("the embezzler's shares went up by %d, not %d" % (got, amount))
    elif action == "C" and result == "won":
        n = tgt0["Helpers"] - tgt1["Helpers"]
        if not 1 <= n <= tgt0["Helpers"]:
            problems.append("coercion took %d of %d helpers" % (n, tgt0["Helpers"]))
        want_tgt["Helpers"] = tgt0["Helpers"] - n
        joined = max(0, min(n, rules["MaxHelpers"] - own0["Helpers"]))
        if own1["Helpers"] - own0["Helpers"] != joined:
            problems.append("helpers joining: %d, not %d" % (own1["Helpers"] - own0["Helpers"], joined))
        gained = (own1["ScroungesToday"] - own0["ScroungesToday"]) // 10000
        if gained != 3 * joined:
            problems.append("coerced helpers brought %d scrounges, not %d" % (gained, 3 * joined))
        m = re.search(r"You coerced (\d+) to quit!", text)
        if m and (int(m.group(1)) != n or joined):
            problems.append("'coerced %s to quit' but %d left and %d joined" % (m.group(1), n, joined))
    elif action == "B" and result == "won":
        want_tgt["BadBargains"][pend["store"]] += 1
    elif action == "F" and result == "hit":
        m = re.search(r"(DAMAGE:|You hit him for) *(\$[\d,]*)", text)
        bill = money(m.group(2)) if m else None
        if bill is None:
            problems.append("a hit without a bill on the screen")
        else:
            want_tgt = pay_bill(tgt0, bill, price)
    elif action == "A" and result == "won":
        shown = {
            "Cash": format_money(tgt0["Cash"]),
            "Helpers": str(tgt0["Helpers"]),
            "Items Held": str(rec.item_count(tgt0)),
            "Stock Shares": tgt0["Tally"][3].strip(),
        }
        for label, value in shown.items():
            m = re.search(re.escape(label) + r": (\S*)", text)
            if not m or m.group(1) != value:
                problems.append("spying showed %s %r, the record holds %r" % (label, m.group(1) if m else None, value))
    if result in ("unknown", "online"):
        problems.append("no outcome recognised (%s) in %r" % (result, text[-400:]))
    d = diff(want_tgt, tgt1)
    if d:
        problems.append("target record: " + "; ".join(d))
    if items_moved:
        want_items, item = items_moved
        d = [("slot %d %r -> %r" % (i, want_items[i], own1["Items"][i]))
             for i in range(1, rec.SLOTS + 1) if want_items[i] != own1["Items"][i]]
        if d:
            problems.append("actor's items: " + "; ".join(d))
        both = [it for r in (own1, tgt1) for it in r["Items"][1:] if it == item]
        before = [it for r in (own0, tgt0) for it in r["Items"][1:] if it == item]
        if len(both) != len(before):
            problems.append("item %r held %d times before the move and %d after" % (item, len(before), len(both)))
    elif action in "ST" or (action in "EC" and result != "won"):
        if own0["Items"] != own1["Items"]:
            problems.append("actor's items changed without a move")
    return result, problems
