#!/usr/bin/env python3
"""Mutants of the PDF fuzzing seeds, made the same way on every run.

generate.py OUT_FOLDER COUNT SEED_FILE...
Each mutant takes one seed and damages it once: flipped bytes, a cut end,
a chunk deleted or repeated, or a structural keyword (xref, startxref,
trailer, obj, /Pages, /Kids) overwritten.
"""
import os
import random
import sys

KEYWORDS = [b"startxref", b"xref", b"trailer", b" obj", b"/Pages", b"/Kids", b"/Count", b"endstream"]


def mutate(data, rng):
    data = bytearray(data)
    kind = rng.randrange(5)
    if kind == 0:
        for _ in range(rng.randint(1, 8)):
            at = rng.randrange(len(data))
            data[at] ^= 1 << rng.randrange(8)
    elif kind == 1:
        del data[rng.randrange(len(data) // 4, len(data)):]
    elif kind == 2:
        at = rng.randrange(len(data))
        del data[at:at + rng.randint(1, 1024)]
    elif kind == 3:
        at = rng.randrange(len(data))
        chunk = data[at:at + rng.randint(1, 1024)]
        data[at:at] = chunk
    else:
        found = [i for keyword in KEYWORDS for i in range(len(data)) if data.startswith(keyword, i)]
        if found:
            at = rng.choice(found)
            data[at:at + 4] = b"\x00#?%"
    return bytes(data)


def main():
    out, count, seeds = sys.argv[1], int(sys.argv[2]), sorted(sys.argv[3:])
    rng = random.Random(2026)
    os.makedirs(out, exist_ok=True)
    contents = [open(seed, "rb").read() for seed in seeds]
    for n in range(count):
        pick = rng.randrange(len(seeds))
        with open(os.path.join(out, "mutant-%04d.pdf" % n), "wb") as f:
            f.write(mutate(contents[pick], rng))


if __name__ == "__main__":
    main()
