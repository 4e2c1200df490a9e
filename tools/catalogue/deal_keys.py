#!/usr/bin/env python3
"""Deals keyboards, delete marks and letter hints into the level catalogue.

A designer writes a level's answer, picture recipe and fact by hand and leaves KeyboardUP,
KeyboardDOWN (and, if they like, hintShowWords) empty; this fills them in and rewrites the file
in its usual layout. Levels that already have keys are left exactly as they are, so a hand-tuned
keyboard survives later runs. The deal is seeded by the answer, so running it twice gives the
same keys.

    python3 tools/catalogue/deal_keys.py [assets/catalogue/levels.json] [--redeal P:L ...]

--redeal P:L throws away the keys, marks and hint of pack P level L and deals them afresh.
"""

import json
import random
import sys
import zlib
from pathlib import Path

KEYS_UP = 10
KEYS_DOWN = 10
KEYS = KEYS_UP + KEYS_DOWN
NO_DELETE_HINT_ABOVE = 15  # letters; past this the delete-keys hint is not offered

# Decoys drawn by how common a letter is in English words: rare letters such as Q or X would
# stand out at once as not belonging, and a decoy that stands out is no decoy.
LETTER_WEIGHTS = {
    "E": 12, "T": 9, "A": 8, "O": 8, "I": 7, "N": 7, "S": 6, "R": 6, "H": 5, "L": 4,
    "D": 4, "C": 3, "U": 3, "M": 3, "P": 2, "B": 2, "G": 2, "F": 2, "Y": 2, "W": 2,
    "K": 1, "V": 1,
}
# Letters from least to most telling, for picking hint letters that narrow the answer down the
# most. A digit tells little: its key stands out on the keyboard anyway.
RARITY = "27ETAOINSRHLDCUMFPGWYBVKXJQZ"

LEVEL_KEY_ORDER = [
    "picture", "eyes", "X", "KeyboardUP", "KeyboardDOWN", "trueAnswer",
    "hintDeleteButtonsUP", "hintDeleteButtonsDOWN", "hintShowWords",
    "hintShowWordsLevel", "hintDeleteButtonsLevel", "hintShowAnswerLevel",
    "afterAnswer", "levelComplete", "composition",
]
RECIPE_KEY_ORDER = ["emoji", "x", "y", "size", "rotation"]


def letters_of(answer):
    return answer.replace(" ", "")


def in_answer_order(keys, letters):
    run = min(3, len(letters))
    return any(letters[i:i + run] in keys for i in range(len(letters) - run + 1))


def deal(answer, rng):
    """Returns (keys, marks): 20 keys holding the answer's letters and decoys, and the marks."""
    letters = letters_of(answer)
    decoy_count = KEYS - len(letters)
    if decoy_count < 0:
        raise ValueError(f"{answer!r} has more letters than there are keys")
    decoys = []
    # A digit answer gets the other digit as one of its decoys, so the digit key is not a
    # give-away on its own.
    for digit, other in (("2", "7"), ("7", "2")):
        if digit in letters and other not in letters and len(decoys) < decoy_count:
            decoys.append(other)
    pool = list(LETTER_WEIGHTS)
    weights = [LETTER_WEIGHTS[c] for c in pool]
    while len(decoys) < decoy_count:
        c = rng.choices(pool, weights)[0]
        # At most one extra copy of a letter the answer already has and two of any other:
        # piles of one letter look like a bug, not a puzzle.
        if decoys.count(c) >= (1 if c in letters else 2):
            continue
        decoys.append(c)

    tiles = [(c, False) for c in letters] + [(c, True) for c in decoys]
    for _ in range(10000):
        rng.shuffle(tiles)
        keys = "".join(c for c, _ in tiles)
        if not in_answer_order(keys, letters):
            break
    else:
        raise RuntimeError(f"could not shuffle {answer!r} out of order")

    marks = ["1"] * KEYS
    if len(letters) <= NO_DELETE_HINT_ABOVE:
        decoy_slots = [i for i, (_, is_decoy) in enumerate(tiles) if is_decoy]
        # Leave a few decoys standing: after the hint the player should still have to think.
        keep = max(1, len(decoy_slots) // 4) if decoy_slots else 0
        for i in rng.sample(decoy_slots, len(decoy_slots) - keep):
            marks[i] = "0"
    return keys, "".join(marks)


def hint_count(answer):
    n = len(letters_of(answer))
    if n <= 8:
        return 2
    if n <= 11:
        return 3
    if " " in answer:
        return 4 if n <= 14 else 5
    return 3


def choose_hint(answer):
    """Shows the first letter of the longer words, then rarer letters away from those shown.

    A hint should narrow the answer down, not spell it: so no two shown letters side by side,
    no letter shown twice while another would do, and rare letters before common ones.
    """
    count = hint_count(answer)
    words = []
    start = 0
    for w in answer.split(" "):
        words.append((start, w))
        start += len(w) + 1
    by_length = sorted(words, key=lambda sw: -len(sw[1]))
    shown = set()
    for s, w in by_length:
        if len(shown) < count and len(w) >= 3 and answer[s] not in {answer[i] for i in shown}:
            shown.add(s)
    while len(shown) < count:
        best = None
        letters_shown = {answer[i] for i in shown}
        for s, w in by_length:
            inside = [i for i in shown if s <= i < s + len(w)]
            for i in range(s, s + len(w)):
                if i in shown:
                    continue
                apart = (i - 1) not in shown and (i + 1) not in shown
                fresh = answer[i] not in letters_shown
                gap = min((abs(i - j) for j in inside), default=len(w))
                score = (apart, fresh, RARITY.find(answer[i]), min(gap, 4), len(w))
                if best is None or score > best[0]:
                    best = (score, i)
        if best is None:
            break
        shown.add(best[1])
    return "".join(c if i in shown else "." for i, c in enumerate(answer))


def fill(level, pack, index, redeal):
    if not level.get("picture"):
        level["picture"] = f"pictures/p{pack}_{index}"
    if redeal:
        level["KeyboardUP"] = level["KeyboardDOWN"] = level["hintShowWords"] = ""
    answer = level["trueAnswer"]
    if not level.get("KeyboardUP") and not level.get("KeyboardDOWN"):
        rng = random.Random(zlib.crc32(answer.encode()))
        keys, marks = deal(answer, rng)
        level["KeyboardUP"], level["KeyboardDOWN"] = keys[:KEYS_UP], keys[KEYS_UP:]
        level["hintDeleteButtonsUP"], level["hintDeleteButtonsDOWN"] = marks[:KEYS_UP], marks[KEYS_UP:]
    if not level.get("hintShowWords"):
        level["hintShowWords"] = choose_hint(answer)


def ordered(obj, order):
    out = {k: obj[k] for k in order if k in obj}
    out.update({k: v for k, v in obj.items() if k not in out})
    return out


def dump(packs):
    """The catalogue's layout: one field per line, one emoji of a recipe per line."""
    lines = ["["]
    for pi, pack in enumerate(packs):
        lines.append("  {")
        lines.append('    "levels": [')
        levels = pack["levels"]
        for li, level in enumerate(levels):
            level = ordered(level, LEVEL_KEY_ORDER)
            lines.append("      {")
            items = list(level.items())
            for ki, (k, v) in enumerate(items):
                comma = "," if ki + 1 < len(items) else ""
                if k == "composition":
                    lines.append('        "composition": [')
                    for ei, e in enumerate(v):
                        e = ordered(e, RECIPE_KEY_ORDER)
                        ecomma = "," if ei + 1 < len(v) else ""
                        lines.append("          " + json.dumps(e, ensure_ascii=False) + ecomma)
                    lines.append("        ]" + comma)
                else:
                    lines.append(f"        {json.dumps(k)}: {json.dumps(v, ensure_ascii=False)}{comma}")
            lines.append("      }" + ("," if li + 1 < len(levels) else ""))
        lines.append("    ],")
        lines.append(f'    "completeCount": {pack.get("completeCount", 0)}')
        lines.append("  }" + ("," if pi + 1 < len(packs) else ""))
    lines.append("]")
    return "\n".join(lines) + "\n"


def main(argv):
    path = Path("assets/catalogue/levels.json")
    redeal = set()
    args = iter(argv)
    for a in args:
        if a == "--redeal":
            p, l = next(args).split(":")
            redeal.add((int(p), int(l)))
        else:
            path = Path(a)
    packs = json.loads(path.read_text(encoding="utf-8"))
    for pi, pack in enumerate(packs):
        for li, level in enumerate(pack["levels"]):
            fill(level, pi, li, (pi, li) in redeal)
    path.write_text(dump(packs), encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv[1:])
