#!/usr/bin/env python3
"""Writes COUNT e-mail-like text documents into FOLDER (fixed seed: the same
bytes on every machine), as doc0000000.txt and on.

- Words come from a heavy-tailed vocabulary: 60,000 made-up words drawn with
  Zipf-like weights (rank ** -1.1), so a few words are everywhere and most
  are rare, as in real mail.
- Every message has a From/To/Subject/Date block, a body of 15 to 300 words
  (log-normal), often a shared sign-off and the sender's own signature, and
  a fifth carry one of a few company boilerplate notices.
- About 35 % are replies that quote an earlier message whole (recent ones
  more often, so threads form; quoted threads are cut at 12,000 characters
  by quoting a shorter message instead); about 8 % are exact copies of an
  earlier message (the same mail saved twice)."""
import bisect
import itertools
import random
import sys

SEED = 20221


def made_up_words(rng, count):
    letters = "etaoinshrdlcumwfgypbvkjxqz"
    weights = [12, 9, 8, 8, 7, 7, 6, 6, 6, 4, 4, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1]
    seen = set()
    words = []
    while len(words) < count:
        word = "".join(rng.choices(letters, weights, k=rng.randint(2, 10)))
        if word not in seen:
            seen.add(word)
            words.append(word)
    return words


class Mail:
    def __init__(self, rng):
        self.rng = rng
        self.words = made_up_words(rng, 60000)
        self.cumulative = list(itertools.accumulate(rank ** -1.1 for rank in range(1, len(self.words) + 1)))
        self.total = self.cumulative[-1]
        people = [f"{first.title()} {last.title()}" for first, last in zip(self.words[200:1200], self.words[1200:2200])]
        self.people = people
        self.signatures = {
            person: f"{person}\n{self.phrase(3).title()} Dept.\n{self.phrase(2).title()} LLP\nTel. +1 555 {rng.randint(1000, 9999)}"
            for person in people
        }
        self.notices = [
            "CONFIDENTIALITY NOTICE: " + self.phrase(rng.randint(40, 80)) + "." for _ in range(6)
        ]
        self.signoffs = ["Thanks,", "Best regards,", "Regards,", "Kind regards,", "Cheers,", "Thank you,"]

    def phrase(self, count):
        draws = (self.rng.random() * self.total for _ in range(count))
        return " ".join(self.words[bisect.bisect_left(self.cumulative, x)] for x in draws)

    def body(self):
        rng = self.rng
        length = min(300, max(15, int(rng.lognormvariate(4.2, 0.7))))
        sentences = []
        while length > 0:
            n = min(length, rng.randint(6, 22))
            sentences.append(self.phrase(n).capitalize() + ".")
            length -= n
        return " ".join(sentences)

    def message(self, index):
        rng = self.rng
        sender, receiver = rng.sample(self.people, 2)
        lines = [
            f"From: {sender}",
            f"To: {receiver}",
            f"Subject: {self.phrase(rng.randint(2, 6))}",
            f"Date: 2021-{1 + index % 12:02d}-{1 + index % 28:02d} {index % 24:02d}:{index % 60:02d}",
            "",
            self.body(),
            "",
        ]
        if rng.random() < 0.7:
            lines.append(rng.choice(self.signoffs))
        if rng.random() < 0.6:
            lines.append(self.signatures[sender])
        if rng.random() < 0.2:
            lines.append("")
            lines.append(rng.choice(self.notices))
        return "\n".join(lines) + "\n"


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(SEED)
    mail = Mail(rng)
    texts = []
    for i in range(count):
        kind = rng.random()
        if texts and kind < 0.08:
            text = rng.choice(texts)
        elif texts and kind < 0.43:
            # Recent messages are answered more often than old ones.
            earlier = texts[max(0, len(texts) - 1 - int(rng.expovariate(1 / 200)))]
            if len(earlier) > 12000:
                earlier = rng.choice(texts)
            if len(earlier) > 12000:
                earlier = mail.message(i)
            text = mail.message(i) + "\n-----Original Message-----\n" + earlier
        else:
            text = mail.message(i)
        texts.append(text)
        with open(f"{folder}/doc{i:07d}.txt", "w", encoding="utf-8", newline="\n") as out:
            out.write(text)


if __name__ == "__main__":
    main()
