#!/usr/bin/env python3
"""Writes random valid JSON documents and the trees Python's json module reads
from them, for the reader's differential test.

    make_differential.py OUT_DIR SEED COUNT

For each i below COUNT: OUT_DIR/i.json, the document, and OUT_DIR/i.tree, the
tree json.loads gives (numbers as written, through parse_int/parse_float), one
item a line in document order:
    O n       an object of n members, each a K line and then its value
    A n       an array of n elements
    K hex     a member's key, decoded, as hex of its UTF-8
    S hex     a string, decoded, as hex of its UTF-8
    N text    a number as written
    L word    true, false or null
Every document has random blanks (space, tab, line feed, carriage return)
between every pair of tokens, strings full of brackets, braces, commas,
colons, escapes and raw UTF-8, every number form, empty containers, and now
and then a chain nested as deep as the reader reads (256 levels). The same
seed writes the same documents.
"""
import json
import os
import random
import sys

MAX_DEPTH = 256  # levels the reader reads, the top one included

BLANKS = " \t\n\r"
RAW = list("abcxyz019 []{},:/*+-.'") + ["\u00e9", "\u65e5\u672c", "\U0001f600", "\u00a0"]
ESCAPES = ['\\"', "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u005d", "\\u007B", "\\u0022", "\\u005c",
           "\\u00e9", "\\ud83d\\ude00", "\\u0000"]


class Writer:
    def __init__(self, rng):
        self.rng = rng

    def blank(self):
        r = self.rng.random()
        if r < 0.4:
            return ""
        if r < 0.8:
            return "".join(self.rng.choice(BLANKS) for _ in range(self.rng.randint(1, 3)))
        # an indented line, as pretty printers write
        return self.rng.choice(["\n", "\r\n"]) + " " * self.rng.randint(0, 12)

    def string(self):
        parts = []
        for _ in range(self.rng.choice([0, 1, 3, 8, 20])):
            if self.rng.random() < 0.35:
                parts.append(self.rng.choice(ESCAPES))
            else:
                parts.append(self.rng.choice(RAW))
        # Escaped quotes and backslashes right before brackets and the end.
        if self.rng.random() < 0.2:
            parts.append(self.rng.choice(['\\"]', "\\\\", '\\\\\\"}', "\\\\]"]))
        return '"' + "".join(parts) + '"'

    def number(self):
        rng = self.rng
        sign = rng.choice(["", "", "-"])
        whole = rng.choice(["0", str(rng.randint(1, 9)), str(rng.randint(10, 10**15))])
        frac = rng.choice(["", "", "." + str(rng.randint(0, 10**rng.randint(1, 15))).zfill(rng.randint(1, 15))])
        exp = rng.choice(["", "", "e", "E"])
        if exp:
            exp += rng.choice(["", "+", "-"]) + str(rng.randint(0, 400))
        return sign + whole + frac + exp

    def scalar(self):
        r = self.rng.random()
        if r < 0.45:
            return self.string()
        if r < 0.85:
            return self.number()
        return self.rng.choice(["true", "false", "null"])

    def value(self, depth, budget):
        r = self.rng.random()
        if depth >= MAX_DEPTH or budget[0] <= 0 or r < 0.55:
            budget[0] -= 1
            return self.scalar()
        return self.container(depth + 1, budget, self.rng.random() < 0.5)

    def container(self, depth, budget, is_object, chain=0):
        open_, close = ("{", "}") if is_object else ("[", "]")
        count = 0 if self.rng.random() < 0.15 and not chain else self.rng.randint(1, 6)
        items = []
        keys = set()
        for i in range(count):
            if chain and i == 0:
                inner = self.container(depth + 1, budget, self.rng.random() < 0.5, chain - 1) \
                    if depth < MAX_DEPTH else self.scalar()
            else:
                inner = self.value(depth, budget)
            if is_object:
                key = self.string()
                while json.loads(key) in keys:
                    key = key[:-1] + "k" + '"'
                keys.add(json.loads(key))
                item = self.blank() + key + self.blank() + ":" + self.blank() + inner + self.blank()
            else:
                item = self.blank() + inner + self.blank()
            items.append(item)
        if count == 0 and self.rng.random() < 0.5:
            return open_ + self.blank() + close
        return open_ + ",".join(items) + close

    def document(self):
        chain = MAX_DEPTH - 1 if self.rng.random() < 0.05 else 0
        if chain:
            # A chain's containers hold one member each before the deep one.
            budget = [40]
        else:
            budget = [self.rng.randint(5, 120)]
        body = self.container(1, budget, self.rng.random() < 0.5, chain)
        return self.blank() + body + self.blank()


def number(kind):
    return lambda text: ("N", text)


def tree_lines(value, out):
    if isinstance(value, dict):
        out.append("O %d" % len(value))
        for key, member in value.items():
            out.append("K " + key.encode("utf-8").hex())
            tree_lines(member, out)
    elif isinstance(value, list):
        out.append("A %d" % len(value))
        for element in value:
            tree_lines(element, out)
    elif isinstance(value, tuple):
        out.append("N " + value[1])
    elif isinstance(value, str):
        out.append("S " + value.encode("utf-8").hex())
    elif value is True:
        out.append("L true")
    elif value is False:
        out.append("L false")
    else:
        out.append("L null")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    folder, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    writer = Writer(random.Random(seed))
    sys.setrecursionlimit(10000)
    for i in range(count):
        text = writer.document()
        tree = json.loads(text, parse_int=number("int"), parse_float=number("float"))
        lines = []
        tree_lines(tree, lines)
        with open(os.path.join(folder, "%d.json" % i), "w", encoding="utf-8", newline="") as f:
            f.write(text)
        with open(os.path.join(folder, "%d.tree" % i), "w", encoding="ascii") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
