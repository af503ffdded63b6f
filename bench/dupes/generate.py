#!/usr/bin/env python3
"""Writes the input of the duplicate pages benchmark into FOLDER:

pages-N.pdf     N (default 1,000) Letter pages of prose, 20 lines of about 90
                characters each, in the standard Helvetica font (not
                embedded), in one flat page list. Every 10th page repeats an
                earlier original page exactly, every 25th page repeats one
                with a single character changed, and every 50th page carries
                a small gray image (four different images, repeated).
expected-N.json the duplicates the search must report, as [page, kept page]
                pairs (1-based) in the order found: "text" (within 2
                character edits) and "visual" (same pixels).

Originals are pages that repeat nothing; copies are made of originals only,
so every copy is at most one edit from the page it repeats. Fixed seed: the
same file on every run for a given N. Usage: generate.py FOLDER [N]. Needs
only python3.
"""
import os
import json
import random
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import PdfWriter, stream  # noqa: E402

WORDS = ("the court held that party agreement notice witness exhibit counsel "
         "deposition record motion order judgment claim evidence testimony "
         "contract breach damages plaintiff defendant appeal review discovery "
         "privilege document letter memo schedule invoice payment account").split()
DEFAULT_PAGES = 1000
LINES = 20


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def page_lines(rng):
    lines = []
    for _ in range(LINES):
        line = ""
        while len(line) < 85:
            line += rng.choice(WORDS) + " "
        lines.append(line.strip())
    return lines


def near_copy(lines, rng):
    changed = list(lines)
    row = rng.randrange(len(changed))
    col = rng.randrange(len(changed[row]))
    changed[row] = changed[row][:col] + "x" + changed[row][col + 1:]
    return changed


def image(pdf, rng, size=96):
    pixels = bytearray()
    for y in range(size):
        for x in range(size):
            pixels.append((x * 3 + y * 5 + rng.randrange(40)) % 256)
    data = zlib.compress(bytes(pixels))
    return pdf.add(stream(data, b"/Type /XObject /Subtype /Image /Width %d /Height %d "
                                b"/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode " % (size, size)))


def content(lines, with_image):
    ops = [b"BT /F1 10 Tf 12 TL 54 740 Td"]
    for line in lines:
        ops.append(b"(%s) Tj T*" % escape(line).encode("latin-1"))
    ops.append(b"ET")
    if with_image:
        ops.append(b"q 144 0 0 144 400 60 cm /Im0 Do Q")
    return zlib.compress(b"\n".join(ops))


# The pairs the search reports, in its order (by kept page, then page): each
# page against the earliest earlier page with the same key (None: a page
# that matches nothing).
def expected_pairs(keys):
    first = {}
    pairs = []
    for number, key in enumerate(keys, 1):
        if key is None:
            continue
        if key in first:
            pairs.append([number, first[key]])
        else:
            first[key] = number
    return sorted(pairs, key=lambda pair: (pair[1], pair[0]))


def main(folder, pages):
    rng = random.Random(20261214)
    pdf = PdfWriter()
    font = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    images = [image(pdf, rng) for _ in range(4)]
    pages_root = pdf.reserve()
    originals = []  # (page number, lines)
    text_keys = []
    visual_keys = []
    kids = []
    for number in range(1, pages + 1):
        with_image = number % 50 == 0
        if number % 10 == 0 or number % 25 == 0:
            origin, source = originals[rng.randrange(len(originals))]
            lines = source if number % 10 == 0 else near_copy(source, rng)
            text_keys.append(origin)
            # A changed character shows; an unchanged one ("x" for "x") does not.
            visual_keys.append((origin, (number // 50) % 4 if with_image else None) if lines == source else None)
        else:
            lines = page_lines(rng)
            originals.append((number, lines))
            text_keys.append(number)
            visual_keys.append((number, None))
        resources = b"/Font << /F1 %d 0 R >>" % font
        if with_image:
            resources += b" /XObject << /Im0 %d 0 R >>" % images[(number // 50) % 4]
        body = pdf.add(stream(content(lines, with_image), b"/Filter /FlateDecode "))
        kids.append(pdf.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Resources << %s >> "
                            b"/Contents %d 0 R >>" % (pages_root, resources, body)))
    pdf.set(pages_root, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (
        len(kids), b" ".join(b"%d 0 R" % k for k in kids)))
    root = pdf.add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages_root)
    pdf.write("%s/pages-%d.pdf" % (folder, pages), root)
    with open("%s/expected-%d.json" % (folder, pages), "w") as out:
        json.dump({"text": expected_pairs(text_keys), "visual": expected_pairs(visual_keys)}, out)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else DEFAULT_PAGES)
