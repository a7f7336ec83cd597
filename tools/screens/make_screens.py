"""Draws the game's screen files into install/: vorn.NNN in colour, vorna.NNN plain.
Run from the top of the tree: python3 tools/screens/make_screens.py"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from canvas import Screen  # noqa: E402

FR = (6, 0)        # frame: rust brown
TITLE = (14, 1)    # title bar: yellow on blue
BAR = (15, 1)
LB = (11, 0)       # labels
TX = (7, 0)        # body text
HI = (15, 0)
DIM = (8, 0)
FLD = (14, 4)      # the red boxes the game prints its values into
WARN = (15, 4)

STORES = [
    "Rusty's Reclaim", "Pawn & Prosper", "Tin Can Alley", "The Copper Kettle",
    "Bolt Brothers", "Second Chance Shop", "Old Mill Antiques", "Gearhead Garage",
    "Fleamarket Fran's", "Chrome & Company", "Junction Salvage", "The Thrift Barn",
    "Iron Duke Metals", "Bargain Basement", "Wrench Wranglers", "The Curio Cabinet",
    "Depot Dan's", "Hubcap Heaven", "Lucky Penny Pawn", "Riverside Recycling",
]


def title(s, row, text, attr=TITLE, c1=2, c2=78):
    s.fill(row, c1, c2 - c1 + 1, (attr[0] if attr[1] else 15, attr[1]))
    s.center(row, text, attr, c1, c2)


def rlabel(s, row, end, text, attr=LB):
    s.put(row, end - len(text) + 1, text, attr)


def para(s, row, col, lines, attr=TX):
    for i, line in enumerate(lines):
        if line:
            s.put(row + i, col, line, attr)


def framed(r2, heading, attr=TITLE):
    s = Screen()
    s.box(1, 1, r2, 79, FR)
    title(s, 2, heading, attr)
    return s


# ---- 001 main menu ---------------------------------------------------------------------------

MENU = [("G", "Go scrounging"), ("S", "Sell your goods"), ("D", "Dump all items"),
        ("L", "List your items"), ("W", "Withdraw/Deposit"), ("F", "Find helpers"),
        ("B", "Buy skill levels"), ("E", "Equipment shed"), ("J", "Junk stock market"),
        ("A", "Actions (covert)"), ("V", "View the players"), ("M", "Message Menu"),
        ("H", "Help and rules"), ("C", "Colour on/off"), ("R", "Restart player"),
        ("Q", "Quit for today")]


def panel(s, rows, end=46):
    """Labels ending at `end`, each with its red value box two columns later."""
    for row, label, width in rows:
        rlabel(s, row, end, label)
        s.fill(row, end + 2, width, FLD)


def main_menu():
    s = framed(20, "B R I N D L O X   ·   T H E   S C R A P Y A R D")
    s.hdiv(3, 1, 79, FR)
    s.vdiv(30, 3, 20, FR)
    for i, (k, label) in enumerate(MENU):
        row = 4 + i
        s.put(row, 5, '[', DIM)
        s.put(row, 6, k, (14, 0))
        s.put(row, 7, ']', DIM)
        s.put(row, 12, k, (14, 0))
        s.put(row, 13, label[1:], TX)
    s.center(4, "YOUR STANDING", HI, 32, 78)
    panel(s, [(5, "Cash on hand:", 20), (6, "Stock worth:", 20), (7, "Net worth:", 20),
              (9, "Scrounge:", 4), (10, "Charisma:", 4), (11, "Kismet:", 4),
              (12, "Pilfer:", 4), (13, "Bargain:", 4),
              (15, "Alias:", 20), (16, "Helpers:", 8), (17, "Items held:", 8),
              (18, "Scrounges left:", 8)])
    for row in (8, 14):
        s.put(row, 34, '·' * 43, DIM)
    s.put(11, 56, "skills include", DIM)
    s.put(12, 56, "your books", DIM)
    s.center(19, "press the key of your choice", DIM, 32, 78)
    s.put(20, 44, '╡', FR)
    s.put(20, 45, " Version", LB)
    s.put(20, 62, '╞', FR)
    for c in range(53, 62):
        s.put(20, c, ' ')
    return s


# ---- 002 new player --------------------------------------------------------------------------

def new_player():
    s = framed(13, "NEW SCRAPPER SIGN-UP")
    s.hdiv(3, 1, 79, FR)
    s.vdiv(43, 3, 13, FR)
    para(s, 4, 4, ["Welcome to the yard, newcomer!"], HI)
    para(s, 5, 4, ["Your five skills are rolled at",
                   "random, each from 10 to 25. Not",
                   "happy? Roll again: five rolls in",
                   "all, and the fifth roll stands.",
                   "",
                   "You start with $2,000 in cash.",
                   "Alias: letters A-Z and blanks,",
                   "at most 18 characters."])
    panel(s, [(4, "Scrounge:", 4), (5, "Charisma:", 4), (6, "Kismet:", 4),
              (7, "Pilfer:", 4), (8, "Bargain:", 4), (10, "Alias:", 18)], end=54)
    s.center(12, "10 = poor     25 = superb", DIM, 44, 78)
    s.box(17, 1, 20, 79, FR)
    s.center(18, "SCROUNGE finds good junk   CHARISMA hires helpers   KISMET eases wages",
             TX, 2, 78)
    s.center(19, "PILFER plants, steals and embezzles   BARGAIN wins better store prices",
             TX, 2, 78)
    return s


# ---- 004-006 messages ------------------------------------------------------------------------

def message_menu():
    s = framed(18, "MESSAGE CENTRE")
    s.hdiv(3, 1, 79, FR)
    keys = [("R", "Read your messages", "notes from players, the bank and rivals"),
            ("E", "Enter a message", "a private note to another player"),
            ("K", "Kill your message file", "clears every message you hold"),
            ("W", "Write on the wall", "a ten-line note that everyone can read"),
            ("G", "Go read the wall", "newest notes first"),
            ("M", "Main menu", "back to the yard office")]
    for i, (k, label, note) in enumerate(keys):
        s.key(5 + 2 * i, 8, k, label, text_attr=HI)
        s.put(5 + 2 * i, 38, note, TX)
    s.hdiv(16, 1, 79, FR)
    s.center(17, "Attacks on you, interest earned and private notes all land in your file.",
             DIM, 2, 78)
    return s


def leave_message():
    s = framed(12, "LEAVE A MESSAGE")
    s.hdiv(3, 1, 79, FR)
    rlabel(s, 4, 15, "Send to:", HI)
    s.put(4, 39, "(an alias, part of one, or LIST)", DIM)
    s.hdiv(5, 1, 79, FR)
    para(s, 6, 4, ["Type a player's alias, or any part of it, and press ENTER.",
                   "Each player whose alias holds what you typed is offered in turn:",
                   "answer Y to pick that player, any other key to see the next one.",
                   "Type LIST to see every alias in the yard.",
                   "",
                   "You may sign the message with your alias or send it ANONYMOUS."])
    return s


def message_editor_top():
    s = framed(8, "WRITE YOUR MESSAGE")
    para(s, 4, 4, ["Up to five lines of up to 70 characters; ENTER ends each line.",
                   "The message ends at the first empty line after the first one.",
                   "Then choose whether to send it ANONYMOUS, and [S]ave or [A]bort."])
    return s


# ---- 007 skill levels ------------------------------------------------------------------------

def skill_levels():
    s = framed(15, "SKILL TRAINING")
    s.hdiv(3, 1, 79, FR)
    s.put(4, 36, "Now", LB)
    s.put(4, 48, "Next level", LB)
    s.put(4, 60, "Helps you with", LB)
    skills = [("S", "Scrounge", "finding good junk"), ("C", "Charisma", "hiring helpers"),
              ("K", "Kismet", "haggling wages"), ("P", "Pilfer", "covert work"),
              ("B", "Bargain", "store prices")]
    for i, (k, name, use) in enumerate(skills):
        row = 5 + i
        s.key(row, 5, k, name, text_attr=HI)
        s.put(row, 10 + len(name), '·' * (34 - (10 + len(name))), DIM)
        s.fill(row, 36, 3, FLD)
        s.fill(row, 48, 7, FLD)
        s.put(row, 60, use, TX)
    s.hdiv(10, 1, 79, FR)
    para(s, 11, 4, ["A level costs $200 times the skill's present level: 12 to 13 costs $2,400.",
                    "Skills can be trained up to 25. Books you hold do not count here."])
    s.key(14, 5, "M", "Back to the main menu", text_attr=HI)
    rlabel(s, 18, 36, "Cash on hand:", HI)
    return s


# ---- 008 helpers -----------------------------------------------------------------------------

def find_helpers():
    s = framed(16, "HIRING HALL")
    panel(s, [(3, "Helpers on your payroll:", 4), (4, "Searches allowed per day:", 4),
              (5, "Searches left today:", 4), (6, "Most helpers you may keep:", 4)], end=41)
    s.hdiv(7, 1, 79, FR)
    para(s, 8, 4, ["Every helper brings you three extra scrounges each day, but helpers",
                   "want wages: each morning they ask up to $99 apiece plus one percent",
                   "of your cash. Your CHARISMA decides whether a search finds anyone:",
                   "it succeeds when a roll of 1 to 30 is no higher than your charisma,",
                   "and the new helper brings three scrounges at once."])
    s.hdiv(13, 1, 79, FR)
    s.key(14, 12, "L", "Look for a helper", text_attr=HI)
    s.key(14, 48, "M", "Main menu", text_attr=HI)
    return s


# ---- 009 scrounging --------------------------------------------------------------------------

HEAP = [
    "           ▄▄",
    "       ▄▄▓▓▒▒▓▄    ▄▄",
    "    ▄▓▒░░▒▓██▓▒▓▄▓▒▒▓▄",
    "  ▄▓▒░ (O) ░▒▓▒░ |=| ░▓▄",
    " ▓▒░░░░▒▒▓▓▒▒░░░▒▒▓▓▒▒▓▓",
]


def scrounging():
    s = framed(17, "THE SCRAP HEAPS")
    s.hdiv(3, 1, 79, FR)
    s.vdiv(30, 3, 17, FR)
    s.key(5, 4, "L", "Look through", text_attr=HI)
    s.put(6, 8, "the heap", HI)
    s.key(8, 4, "M", "Main menu", text_attr=HI)
    shades = [(14, 0), (6, 0), (6, 0), (6, 0), (8, 0)]
    for i, line in enumerate(HEAP):
        s.put(11 + i, 3, line, shades[i])
    s.put(16, 4, "one scrounge per look", DIM)
    s.center(4, "YOUR STANDING", HI, 32, 78)
    panel(s, [(5, "Cash on hand:", 20), (7, "Scrounge:", 4), (8, "Charisma:", 4),
              (9, "Kismet:", 4), (10, "Pilfer:", 4), (11, "Bargain:", 4),
              (13, "Alias:", 20), (14, "Helpers:", 5), (15, "Items held:", 5),
              (16, "Scrounges left:", 5)])
    for row in (6, 12):
        s.put(row, 34, '·' * 43, DIM)
    return s


# ---- 010 / 014 store table -------------------------------------------------------------------

def store_table(s):
    """The twenty stores on rows 2-21: name from column 6, count at 26, mark at 30."""
    s.put(1, 1, '╔' + '═' * 30 + '╗', FR)
    s.put(1, 3, " # ", LB)
    s.put(1, 6, " STORE ", LB)
    s.put(1, 24, " BAD ", LB)
    for i, name in enumerate(STORES):
        row = i + 2
        assert len(name) <= 19, name
        s.put(row, 1, '║', FR)
        s.put(row, 2, "%2d." % (i + 1), LB)
        s.put(row, 6, name, HI if i % 2 == 0 else TX)
        s.fill(row, 26, 2, FLD)
        s.put(row, 32, '║', FR)


def stores():
    s = Screen()
    store_table(s)
    s.put(1, 32, '╦' + '═' * 46 + '╗', FR)
    title(s, 2, "MARKET ROW", c1=33, c2=78)
    s.put(2, 79, '║', FR)
    s.put(3, 79, '║', FR)
    rlabel(s, 3, 70, "Bad bargains before lock-out:")
    s.put(4, 32, '╠' + '═' * 46 + '╝', FR)
    return s


def blackball_stores():
    s = Screen()
    store_table(s)
    s.box(9, 36, 20, 79, FR)
    title(s, 10, "HOW BLACKBALLING WORKS", c1=37, c2=78)
    para(s, 12, 39, ["Pick a store and talk it round:",
                     "win a CHARISMA contest and the",
                     "store counts one bad bargain",
                     "against your rival there.",
                     "Enough bad bargains and the store",
                     "locks them out for good.",
                     "Win or lose, it costs one attack."])
    return s


# ---- 011 title -------------------------------------------------------------------------------

FONT = {
    'B': ["████ ", "█   █", "████ ", "█   █", "████ "],
    'R': ["████ ", "█   █", "████ ", "█  █ ", "█   █"],
    'I': [" ███ ", "  █  ", "  █  ", "  █  ", " ███ "],
    'N': ["█   █", "██  █", "█ █ █", "█  ██", "█   █"],
    'D': ["████ ", "█   █", "█   █", "█   █", "████ "],
    'L': ["█    ", "█    ", "█    ", "█    ", "█████"],
    'O': [" ███ ", "█   █", "█   █", "█   █", " ███ "],
    'X': ["█   █", " █ █ ", "  █  ", " █ █ ", "█   █"],
}


def title_screen():
    s = Screen()
    s.box(1, 1, 20, 79, FR)
    word = "BRINDLOX"
    colours = [(14, 0), (14, 0), (6, 0), (6, 0), (4, 0)]
    for r in range(5):
        line = ' '.join(FONT[ch][r] for ch in word)
        s.center(2 + r, line, colours[r], 2, 78)
    s.center(7, "a scrapyard trading game for bulletin board callers", LB, 2, 78)
    rlabel(s, 8, 13, "Version", DIM)
    s.put(8, 30, "scrounge · sell · bank · trade · scheme", TX)
    s.hdiv(9, 1, 79, FR)
    para(s, 10, 5, ["Search the heaps for salvage, sell it to twenty picky stores, hire",
                    "helpers, bank your scrounges, play the junk stock market, and keep",
                    "your rivals honest with a few covert actions of your own."])
    s.hdiv(13, 1, 79, FR)
    # The leaders run up to where the game prints the counts: row 14 column 74, row 15 column 70.
    s.put(14, 22, "Door entries left for you today", LB)
    s.put(14, 54, '·' * (74 - 54), DIM)
    s.put(15, 22, "Times the yard has been entered", LB)
    s.put(15, 54, '·' * (70 - 54), DIM)
    s.hdiv(16, 1, 79, FR)
    s.center(17, "The richest scrapper of the month tops the bulletin.", TX, 2, 78)
    s.center(18, "Press H at the main menu for the player's guide.", DIM, 2, 78)
    return s


# ---- 012 helpers' pay ------------------------------------------------------------------------

def helpers_pay():
    s = framed(6, "PAY DAY IN THE YARD")
    para(s, 4, 4, ["Your helpers worked the heaps yesterday and they want their wages.",
                   "Pay what they ask, or trust your KISMET to talk the bill down."])
    s.box(14, 1, 19, 79, FR)
    s.key(15, 5, "P", "Pay the bill as asked.", text_attr=HI)
    s.key(16, 5, "K", "Roll 1 to 30: no higher than your kismet and you pay half;",
          text_attr=HI)
    s.put(17, 9, "higher, and they make you pay double.", HI)
    s.put(18, 9, "Can't pay the bill? Then every helper walks off the job.", TX)
    return s


# ---- 013 covert actions ----------------------------------------------------------------------

def covert():
    s = framed(14, "COVERT ACTIONS")
    s.put(3, 5, "Key  Action", LB)
    s.put(3, 44, "Your skill against theirs", LB)
    acts = [("T", "Trade off an item (plant)", "pilfer against kismet"),
            ("A", "Ask around (spy)", "charisma against charisma"),
            ("B", "Blackball them at a store", "charisma against charisma"),
            ("E", "Embezzle some shares", "pilfer against pilfer"),
            ("C", "Coerce their helpers", "charisma against charisma"),
            ("S", "Steal an item", "pilfer against pilfer, ties win"),
            ("F", "Fire your weapon", "7% to hit per weapon level"),
            ("M", "Main menu", "")]
    for i, (k, label, how) in enumerate(acts):
        s.key(4 + i, 5, k, label, text_attr=HI)
        if how:
            s.put(4 + i, 44, how, TX)
    s.hdiv(12, 1, 79, FR)
    rlabel(s, 13, 37, "Attacks left today:", HI)
    s.fill(13, 39, 3, FLD)
    s.put(13, 46, "(rivals must be out of the yard)", DIM)
    return s


# ---- 015 equipment ---------------------------------------------------------------------------

def equipment():
    s = Screen()
    s.box(1, 1, 13, 79, FR)
    title(s, 2, "EQUIPMENT SHED", c1=2, c2=29)
    s.put(2, 34, "Now", LB)
    s.put(2, 50, "Next level", LB)
    s.put(2, 66, "Saves you", LB)
    gear = [("H", "Hand gloves", "from glass"), ("F", "Foot boots", "from nails"),
            ("P", "Protective helmet", "from falls"), ("W", "Weapon", "from thugs")]
    for i, (k, label, what) in enumerate(gear):
        s.key(3 + i, 4, k, label, text_attr=HI)
        s.fill(3 + i, 31, 33, FLD)
        s.put(3 + i, 66, what, TX)
    s.hdiv(7, 1, 79, FR)
    para(s, 8, 4, ["Each level you hold saves you from a yard accident one time in ten,",
                   "so level 10 always does. A weapon also lets you shoot a rival, with",
                   "a 7% chance to hit for every level, and can be primed at night."])
    s.key(12, 4, "M", "Main menu", text_attr=HI)
    return s


# ---- message screens -------------------------------------------------------------------------

def notice(heading, lines, attr=TITLE, question=None):
    s = framed(4 + len(lines) + (3 if question else 1), heading, attr)
    for i, line in enumerate(lines):
        if line:
            s.center(4 + i, line, TX, 2, 78)
    if question:
        s.center(4 + len(lines) + 1, question, HI, 2, 78)
    return s


def all_helpers_leave():
    return notice("WALKOUT!", [
        "Your whole crew has thrown down their tools and walked off the job!",
        "",
        "Every helper is gone, and the three scrounges each of them",
        "brought you for today went with them.",
        "",
        "Better luck at the hiring hall."], WARN)


def one_helper_leaves():
    return notice("ONE LESS HAND", [
        "One of your helpers got fed up with the heaps and quit.",
        "",
        "Three of today's scrounges left with them."], WARN)


def cursed_book():
    return notice("A CURSED BOOK", [
        "The cursed book you carry is dragging your skills down,",
        "and no store in the row will touch it.",
        "",
        "Old Mort at the gate will haul one away for you - for $750."],
        WARN, "Get rid of a cursed book for $750?  (Y/N)")


def conceal():
    s = framed(15, "CLOSING TIME")
    para(s, 4, 5, ["Night falls over the yard. For a tenth of what your goods are worth",
                   "you can hide them under tarps until you come back. Thieves who",
                   "break in while you're away won't see what they are grabbing."])
    rlabel(s, 9, 34, "Concealing costs you:", HI)
    s.center(11, "Conceal your goods tonight?  (Y/N)", HI, 2, 78)
    s.hdiv(13, 1, 79, FR)
    s.center(14, "Your goods stay hidden until you next enter the yard.", DIM, 2, 78)
    return s


def too_poor_conceal():
    return notice("CLOSING TIME", [
        "Hiding your goods tonight would cost a tenth of what they are worth,",
        "and you don't have that much cash on hand.",
        "",
        "Your goods stay out in the open tonight. Sleep lightly."])


def prime():
    s = framed(17, "ARMED FOR THE NIGHT")
    para(s, 4, 5, ["A primed weapon fires back at anyone who shoots at you while you",
                   "are out of the yard, with your weapon's own aim: 7% for each level.",
                   "",
                   "Priming lasts until you next come back to the main menu, and it",
                   "doesn't run out however many shots are fired at you."])
    rlabel(s, 13, 56, "Priming your weapon tonight costs:", HI)
    s.center(15, "Prime your weapon tonight?  (Y/N)", HI, 2, 78)
    return s


def too_poor_prime():
    return notice("ARMED FOR THE NIGHT", [
        "Priming your weapon costs more cash than you have on hand.",
        "",
        "Your weapon stays unprimed tonight: anyone who shoots at you",
        "while you're away gets no answer."])


# ---- 017 bank --------------------------------------------------------------------------------

def bank():
    s = framed(15, "THE SCROUNGE BANK")
    para(s, 4, 5, ["Scrounges you don't use today can be saved here for another day,",
                   "and banked scrounges may earn interest every morning."])
    panel(s, [(7, "Scrounges in the bank:", 6), (8, "Most you may bank:", 6),
              (9, "Scrounges left today:", 6)], end=39)
    s.hdiv(10, 1, 79, FR)
    s.key(11, 12, "W", "Withdraw scrounges from the bank", text_attr=HI)
    s.key(12, 12, "D", "Deposit some of today's scrounges", text_attr=HI)
    s.key(13, 12, "M", "Main menu", text_attr=HI)
    return s


# ---- 021 stock exchange ----------------------------------------------------------------------

def stock():
    s = framed(17, "JUNKYARD STOCK EXCHANGE")
    for row in (3, 4):
        s.put(row, 4, "$ $ $", (2, 0))
        s.put(row, 72, "$ $ $", (2, 0))
    s.hdiv(5, 1, 79, FR)
    panel(s, [(7, "Cash on hand:", 19), (8, "Your shares are worth:", 19),
              (9, "Net worth:", 19), (10, "Shares held:", 19)], end=37)
    s.hdiv(11, 1, 79, FR)
    s.key(12, 12, "B", "Buy shares", text_attr=HI)
    s.key(12, 44, "S", "Sell shares", text_attr=HI)
    s.key(13, 12, "V", "View the price history", text_attr=HI)
    s.key(13, 44, "M", "Main menu", text_attr=HI)
    s.hdiv(14, 1, 79, FR)
    s.center(15, "The price moves each morning with the value of everything scrounged",
             TX, 2, 78)
    s.center(16, "since the last move. Buying and selling never move it.", TX, 2, 78)
    return s


# ---- 023 a hit with the gun (sent raw, colour callers only) -----------------------------------

def gun_hit():
    s = framed(13, "DIRECT HIT!", WARN)
    s.put(4, 5, "Your shot rings out across the yard", HI)
    s.put(5, 5, "and finds its mark!", HI)
    burst = [("        \\   |   /", (14, 0)),
             ("      .  \\  |  /  .", (14, 0)),
             ("   ----==  BLAM!  ==----", (12, 0)),
             ("      '  /  |  \\  '", (14, 0)),
             ("        /   |   \\", (14, 0))]
    for i, (line, a) in enumerate(burst):
        s.put(5 + i, 46, line, a)
    s.put(10, 5, "The hospital sends them the bill.", TX)
    s.put(11, 5, "They'll know who to thank.", DIM)
    return s


SCREENS = [
    # (number, builder, forms): "one" = a single colour file for everyone,
    # "both" = colour + plain, "positioned" = colour file places every line itself + plain,
    # "colour" = colour only.
    ("001", main_menu, "one"), ("002", new_player, "one"), ("004", message_menu, "both"),
    ("005", leave_message, "both"), ("006", message_editor_top, "both"),
    ("007", skill_levels, "both"), ("008", find_helpers, "both"),
    ("009", scrounging, "both"), ("010", stores, "positioned"), ("011", title_screen, "one"),
    ("012", helpers_pay, "both"), ("013", covert, "both"),
    ("014", blackball_stores, "positioned"), ("015", equipment, "both"),
    ("016", all_helpers_leave, "both"), ("017", bank, "both"), ("018", cursed_book, "both"),
    ("019", one_helper_leaves, "both"), ("020", conceal, "both"), ("021", stock, "both"),
    ("022", too_poor_conceal, "both"), ("023", gun_hit, "colour"), ("024", prime, "both"),
    ("025", too_poor_prime, "both"),
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "install"
    for number, build, forms in SCREENS:
        s = build()
        with open(os.path.join(out, "vorn." + number), "wb") as f:
            f.write(s.colour(positioned=(forms == "positioned")))
        if forms in ("both", "positioned"):
            with open(os.path.join(out, "vorna." + number), "wb") as f:
                f.write(s.plain())


if __name__ == "__main__":
    main()
