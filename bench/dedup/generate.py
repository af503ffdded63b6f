#!/usr/bin/env python3
"""Writes COUNT e-mail-like text documents into FOLDER (fixed seed: the same
bytes on every machine): about a third are replies that quote an earlier
document whole below a separator and a header block, a tenth are exact
copies of an earlier document, the rest are new messages."""
import random
import sys

WORDS = (
    "lease rent court filing exhibit motion deposition witness contract invoice meeting friday counsel "
    "settlement discovery hearing judge claim damages payment schedule review draft agreement amendment "
    "letter notice deadline transcript subpoena custodian privilege production request response objection "
    "warehouse shipment delivery account balance audit report budget quarter forecast board minutes vote "
    "approval signature office tenant landlord property repair insurance policy coverage premium broker"
).split()
NAMES = ["Ann Lee", "Bob Ray", "Cara Diaz", "Dan Oku", "Eve Park", "Finn Roy", "Gia Chen", "Hal Berg"]


def message(rng):
    sender, receiver = rng.sample(NAMES, 2)
    lines = [f"From: {sender}", f"To: {receiver}", f"Subject: {' '.join(rng.sample(WORDS, 3))}", ""]
    for _ in range(rng.randint(2, 6)):
        lines.append(" ".join(rng.choice(WORDS) for _ in range(rng.randint(8, 25))) + ".")
    lines.append(sender.split()[0])
    return "\n".join(lines) + "\n"


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(20221)
    texts = []
    for i in range(count):
        kind = rng.random()
        if texts and kind < 0.10:
            text = rng.choice(texts)
        elif texts and kind < 0.43:
            text = message(rng) + "\n-----Original Message-----\n" + rng.choice(texts)
        else:
            text = message(rng)
        texts.append(text)
        with open(f"{folder}/doc{i:06d}.txt", "w", encoding="utf-8", newline="\n") as out:
            out.write(text)


if __name__ == "__main__":
    main()
