"""Writes the installation's text files into install/: the player's guide brindlox.hlp (pages of
21 lines, the length the display pauses at), clearit.rip and the sample settings.
Run from the top of the tree: python3 tools/screens/make_texts.py"""
import os
import sys

PAGE = 21   # the display pauses after every 21 lines
WIDTH = 79

GUIDE = [
    [
        "                     THE PLAYER'S GUIDE TO THE SCRAPYARD",
        "                     ===================================",
        "",
        " You run a business in a scrapyard. Every day you get a number of SCROUNGES:",
        " each one is a search of the scrap heaps that may turn up something to sell.",
        " Sell your finds to the twenty stores of the market row, put the cash to",
        " work - helpers, skills, equipment, shares - and climb the ranking.",
        "",
        " Players are ranked by NET WORTH: cash plus shares at today's price. The",
        " ten best appear on the top ten bulletin, and the richest of the month is",
        " remembered when the game starts over (if the sysop runs monthly resets).",
        "",
        " A new player rolls five skills, each from 10 to 25, and may roll again up",
        " to five times in all. You start with $2,000 and ten scrounges.",
        "",
        "   SCROUNGE  finds good junk instead of useless rubbish",
        "   CHARISMA  hires helpers and wins talk-based covert actions",
        "   KISMET    haggles down your helpers' wages and guards against planting",
        "   PILFER    plants, steals and embezzles, and guards your own goods",
        "   BARGAIN   wins better prices at the stores",
    ],
    [
        " THE MAIN MENU",
        " -------------",
        "   G  Go scrounging: search the heaps, one scrounge a look.",
        "   S  Sell: to a store, or pay to be rid of a cursed book.",
        "   D  Dump every item except books for half its value, all at once.",
        "   L  List the thirty slots of your yard with condition and value.",
        "   W  The scrounge bank: withdraw or deposit scrounges.",
        "   F  Find helpers at the hiring hall.",
        "   B  Buy skill levels.",
        "   E  The equipment shed: gloves, boots, helmet and weapon.",
        "   J  The junk stock exchange: buy and sell shares.",
        "   A  Covert actions against a rival who is out of the yard.",
        "   V  View the top ten or the list of all players.",
        "   M  The message centre: private messages and the wall. The word",
        "      \"Message Menu\" blinks when something new is in your file.",
        "   H  This guide.",
        "   C  Switch colour on or off.",
        "   R  Restart: give up this player and start afresh tomorrow.",
        "   Q  Quit for today (you may conceal your goods and prime your weapon).",
        "",
        " The number of times you may enter the game each day is set by the sysop.",
    ],
    [
        " SCROUNGING",
        " ----------",
        " Each look through the heap costs one scrounge and needs a free slot: you",
        " can hold thirty items. A low SCROUNGE skill means some looks turn up only",
        " useless rubbish. A find has a condition from 20% to 99% of new, and its",
        " estimated value is its base price times that condition.",
        "",
        " Now and then a look turns up a BOOK (see below) or the dog's bone.",
        "",
        " The yard is not safe. After a look there is a small chance of trouble:",
        "   - broken glass       your GLOVES can save you",
        "   - a rusty nail       your BOOTS can save you",
        "   - a fall on a rim    your HELMET can save you",
        "   - a thug with a gun  your WEAPON can scare him off",
        " Each level of the right equipment saves you one time in ten; level 10",
        " always does. Otherwise a doctor's visit costs from half of one percent",
        " to one percent of your net worth, and shares are sold if your cash runs",
        " short. Helpers sometimes quit on the spot, one or all of them, and take",
        " their three scrounges of the day with them.",
        "",
        " Everything found in the yard feeds the next morning's share price.",
    ],
    [
        " HELPERS",
        " -------",
        " Each helper adds three scrounges to every day. Look for helpers with F:",
        " a search succeeds when a roll of 1 to 30 is no higher than your CHARISMA,",
        " and a new helper brings three scrounges at once. The sysop sets how many",
        " searches you get a day and how many helpers you may keep.",
        "",
        " Helpers want paying. On your first visit of each day they ask up to $99",
        " apiece plus one percent of your cash for yesterday's work. Pay the bill,",
        " or try your KISMET: roll 1 to 30, no higher than your kismet and you pay",
        " half, higher and you pay double. If you can't pay, they ALL quit.",
        "",
        " THE BANK",
        " --------",
        " Scrounges you don't use can be deposited (D) and withdrawn (W) on any",
        " later day, up to the bank's limit. Each night leftover scrounges are",
        " banked for you, days you miss bring make-up scrounges (ten plus three",
        " per helper), and the bank may pay interest in scrounges - all as the",
        " sysop has set it up. Interest earned is noted in your message file.",
        "",
        "",
    ],
    [
        " THE STORES AND BARGAINING",
        " -------------------------",
        " Every day each store pays its own rate, from 10% to 100% of an item's",
        " estimated value, so shop around. Pick a store, then an item (V lists your",
        " items), and hear the offer:",
        "   A  Accept the offer.",
        "   B  Bargain: each round may raise the offer by up to double, but the",
        "      store may throw you out - the better your BARGAIN skill, the safer.",
        "      After the third raise the offer is final; a fourth try gets you",
        "      thrown out.",
        "   N  No sale.",
        " Walking away or being thrown out counts as a BAD BARGAIN at that store.",
        " A blinking count warns you: one more and that store locks you out for",
        " good. Stores greet old friends warmly and troublemakers coolly.",
        "",
        " Stores won't buy cursed books. Sell one with S then C: for $750 the",
        " yard hauls one away. Or plant it on a rival (see covert actions).",
        "",
        " D dumps every item except books for half its value in one go.",
        "",
        "",
    ],
    [
        " BOOKS",
        " -----",
        " Books work while you hold them; sell or lose one and its effect is gone.",
        "   BOOK OF SCROUNGE, CHARISMA, KISMET, PILFER or BARGAIN   +5 to that skill",
        "   BOOK OF KNOWLEDGE                                       +1 to all five",
        "   BOOK OF WEAPONRY                                        +10% to your aim",
        " A CURSED BOOK does the same harm instead (-5, -1 to all, -10% aim).",
        " A second copy of a book adds nothing: a skill's books count from -5 to +5",
        " in all (aim from -10% to +10%). A good book is worth $1,000 at the stores.",
        " Skills shown on the menu include your books.",
        "",
        " SKILLS AND EQUIPMENT",
        " --------------------",
        " B raises a skill by one level for $200 times its present level, up to 25.",
        " E buys equipment, one level at a time from 0 to 10; each level costs more",
        " than the last (gloves start at $300, boots at $400, helmet and weapon at",
        " $500). Equipment guards you in the yard, and the WEAPON level is your aim",
        " when you shoot: 7% chance to hit for each level.",
        "",
        "",
        "",
    ],
    [
        " THE JUNK STOCK EXCHANGE",
        " -----------------------",
        " The yard has one stock. Its price is set each morning from the value of",
        " everything scrounged since the last move plus the prices of a sample of",
        " yard items: a busy day sends it up, a quiet day brings it back to about",
        " $21. Buying and selling never move the price.",
        "",
        "   B  Buy shares, up to what your cash pays for and the sysop's limit.",
        "   S  Sell shares back at today's price.",
        "   V  View the price history.",
        "",
        " Shares count in your net worth. They are sold to pay doctor's and",
        " hospital bills when your cash runs short, and rivals can embezzle them.",
        "",
        " THE MESSAGE CENTRE",
        " ------------------",
        " R reads your messages, E leaves a message for a player (part of a name",
        " will do, LIST shows every alias), K clears your file, W writes a note on",
        " the wall for all to read and G reads the wall, newest note first. Notes",
        " about attacks on you and interest earned also arrive in your file.",
        "",
    ],
    [
        " COVERT ACTIONS",
        " --------------",
        " Each day you have a number of attacks. Choose a rival by name, part of a",
        " name, or L for the list; rivals who are playing right now can't be found.",
        " Most actions are a contest: each side rolls its skill, the higher wins.",
        "   T  Trade off (plant) one of your items on them   pilfer vs. kismet",
        "   A  Ask around: spy on their cash, helpers,       charisma vs. charisma",
        "      items, shares, priming, concealing and bank",
        "   B  Blackball them at a store: it counts a bad    charisma vs. charisma",
        "      bargain against them there",
        "   E  Embezzle 1% to 4% of their shares             pilfer vs. pilfer",
        "   C  Coerce their helpers to quit; those you have  charisma vs. charisma",
        "      room for join you with three scrounges each",
        "   S  Steal one of their items                      pilfer vs. pilfer,",
        "                                                    a tie goes to you",
        "   F  Fire your weapon: 7% to hit for each weapon level, plus books. A hit",
        "      sends them a hospital bill of up to one percent of their net worth.",
        " Every success and every shot leaves the victim a note naming you, and",
        " so does a thief who is caught. An attempt costs an attack whether it",
        " works or not.",
        "",
    ],
    [
        " LEAVING FOR THE NIGHT",
        " ---------------------",
        " When you quit you may CONCEAL your goods for a tenth of their value:",
        " until you next come in, a thief sees only \"CONCEALED ITEM!\" in your",
        " slots and has to grab blind.",
        "",
        " If you own a weapon you may also PRIME it, for $50 at level 1 up to",
        " $3,000 at level 10. Anyone who shoots at you while you're away gets shot",
        " back at, with your weapon's own aim. Priming lasts until you next reach",
        " the main menu.",
        "",
        " RESTARTING",
        " ----------",
        " R gives up your player. Tomorrow you start afresh with new skills, and",
        " you may even take your old alias again.",
        "",
        " Good hunting in the heaps!",
    ],
]

NOTES = [
    "LINE 1: Color bulletin PATH and FILENAME or NONE. If you select NONE",
    "        bulletin is still created for door purposes, but not created",
    "        for the BBS bulletins.",
    "LINE 2: Mono bulletin PATH and FILENAME or NONE",
    "LINE 3: Y-Reset at end of month N-Let the game continue!",
    "LINE 4: Number of times a person may enter the door per day.",
    "LINE 5: Number of searches per day they can make for helpers.",
    "LINE 6: Maximum number of helpers at one time.",
    "LINE 7: Number of attacks per day.",
    "LINE 8: Interest on BANKED Scrounges (or 0).",
    "LINE 9: Maximum number of times caught before you are locked out",
    "        of a store.",
    "LINE 10: Maximum number of shares that any one player may buy in the",
    "         Brindlox stock exchange.",
]

# The utility's recommended values: searches 3-8, helpers 10-20, attacks 5-8, interest 5-10,
# lock-out 5-10, shares from 5000; the bulletins land in the game directory.
SYSOP = ["topten.ans", "topten.asc", "N", "3", "5", "15", "6", "5", "7", "5000", ""] + NOTES

DOOR = ["/var/bbs/node1/DOOR.SYS", "The Scrap Heap BBS", "Sam", "Sysop"]


def crlf(lines):
    return ''.join(line + '\r\n' for line in lines).encode('ascii')


def guide():
    out = []
    for n, page in enumerate(GUIDE):
        assert len(page) <= PAGE, (n, len(page))
        for line in page:
            assert len(line) <= WIDTH, line
        if n < len(GUIDE) - 1:
            page = page + [""] * (PAGE - len(page))
        out += page
    return crlf(out)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "install"
    files = {
        "brindlox.hlp": guide(),
        "clearit.rip": crlf(["!|*"]),
        "sysop.cfg": crlf(SYSOP),
        "brindlox.cfg": crlf(DOOR),
        "makeup.dat": crlf(["999"]),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
