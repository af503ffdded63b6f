#!/usr/bin/env python3
"""Writes the benchmark's source files and its manifest, deterministically.

Usage: generate.py SCRATCH [COUNT] [TOTAL_BYTES]

Files go to SCRATCH/src/; SCRATCH/manifest.tsv lists "name<TAB>size<TAB>md5"
in portfolio order; SCRATCH/base.pdf is the one-page portfolio shell (with a
/Collection, so readers treat it as a portfolio) the attachments are added to.
The same arguments always give the same bytes.
"""
import hashlib
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import serialize, stream  # noqa: E402

SEED = 20240611
MIN_SIZE = 50 * 1024
MAX_SIZE = 2 * 1024 * 1024
HEADER = b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"

# Share of files per kind; the rest are plain text.
KINDS = [
    ("random", 0.35, (".bin", ".jpg", ".mov", ".mp3")),
    ("mixed", 0.15, (".docx", ".xlsx", ".pptx")),
    ("pdf", 0.05, (".pdf",)),
    ("text", 0.45, (".txt", ".log", ".csv", ".xml", ".htm")),
]

WORDS = (
    "the of and to in is that for it as was with be by on not he this are or his from at which but have an they "
    "you were her their one all we can has there been if more when will would who so no deposition exhibit counsel "
    "plaintiff defendant court motion discovery privilege witness contract invoice payment shipment meeting agreed "
    "attached please review confidential draft revised final schedule amount balance account transfer quarter report"
).split()


def sizes_for(rng, count, total):
    """Log-uniform sizes, scaled so they add up to about total."""
    raw = [math.exp(rng.uniform(math.log(MIN_SIZE), math.log(MAX_SIZE))) for _ in range(count)]
    scale = 1.0
    for _ in range(20):
        sizes = [int(min(MAX_SIZE, max(MIN_SIZE, s * scale))) for s in raw]
        scale *= total / sum(sizes)
    return sizes


def kinds_for(rng, count):
    kinds = []
    for name, share, extensions in KINDS:
        kinds += [(name, extensions)] * round(count * share)
    text = (KINDS[-1][0], KINDS[-1][2])
    kinds = (kinds + [text] * count)[:count]
    rng.shuffle(kinds)
    return kinds


class TextPool:
    """A few MB of word salad; files are cut from it at random offsets."""

    def __init__(self, rng, size=8 * 1024 * 1024):
        words = rng.choices(WORDS, k=size // 5)
        lines = []
        for start in range(0, len(words), 12):
            lines.append(" ".join(words[start : start + 12]))
        self.data = ("\n".join(lines)).encode()

    def take(self, rng, size):
        chunks = []
        left = size
        while left > 0:
            n = min(left, rng.randint(4096, 256 * 1024))
            start = rng.randrange(0, len(self.data) - n)
            chunks.append(self.data[start : start + n])
            left -= n
        return b"".join(chunks)


def make_pdf(payload, pages=3):
    """A valid PDF whose first page shows payload as an 8-bit gray image."""
    width = 1024
    height = max(1, len(payload) // width)
    image = payload[: width * height]
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(pages)) + b"] /Count %d >>" % pages,
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8 "
        b"/Length %d >>\nstream\n" % (width, height, len(image)) + image + b"\nendstream",
    ]
    for i in range(pages):
        text = b"BT /F1 24 Tf 72 720 Td (Page %d) Tj ET" % (i + 1)
        if i == 0:
            text = b"q 468 0 0 648 72 72 cm /Im1 Do Q " + text
        objects.append(
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
            b"/Resources << /XObject << /Im1 3 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 "
            b"/BaseFont /Helvetica >> >> >> >>" % (5 + 2 * i)
        )
        objects.append(stream(text))
    return serialize(objects, 1, HEADER)


def base_pdf():
    page_content = b"BT /F1 24 Tf 72 720 Td (Benchmark portfolio) Tj ET"
    return serialize(
        [
            b"<< /Type /Catalog /Pages 2 0 R /Collection << /Type /Collection /View /D >> >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
            b"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
            stream(page_content),
        ],
        1,
        HEADER,
    )


def content(kind, rng, pool, size, header):
    if kind == "random":
        body = rng.randbytes(size)
    elif kind == "mixed":
        parts = []
        left = size
        while left > 0:
            n = min(left, 64 * 1024)
            parts.append(rng.randbytes(n) if rng.random() < 0.5 else pool.take(rng, n))
            left -= n
        body = b"".join(parts)
    elif kind == "pdf":
        half = size // 2
        payload = rng.randbytes(half) + pool.take(rng, size - half) if rng.random() < 0.5 else pool.take(rng, size)
        return make_pdf(header + payload)
    else:
        body = pool.take(rng, size)
    # The header makes every file distinct even where the pool repeats.
    return (header + body)[:size]


def main():
    scratch = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    total = int(sys.argv[3]) if len(sys.argv) > 3 else 1 << 30
    rng = random.Random(SEED)
    src = os.path.join(scratch, "src")
    os.makedirs(src, exist_ok=True)
    pool = TextPool(rng)
    sizes = sizes_for(rng, count, total)
    kinds = kinds_for(rng, count)
    rows = []
    for index, (size, (kind, extensions)) in enumerate(zip(sizes, kinds), start=1):
        name = "f%04d-%s%s" % (index, kind, extensions[index % len(extensions)])
        data = content(kind, rng, pool, size, b"file %d of %d\n" % (index, count))
        with open(os.path.join(src, name), "wb") as out:
            out.write(data)
        rows.append("%s\t%d\t%s\n" % (name, len(data), hashlib.md5(data).hexdigest()))
    with open(os.path.join(scratch, "base.pdf"), "wb") as out:
        out.write(base_pdf())
    with open(os.path.join(scratch, "manifest.tsv"), "w") as out:
        out.writelines(rows)


if __name__ == "__main__":
    main()
