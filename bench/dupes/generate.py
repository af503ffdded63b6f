#!/usr/bin/env python3
"""Writes the input of the duplicate pages benchmark into FOLDER:

pages.pdf  1,000 Letter pages of prose, 20 lines of about 90 characters each,
           in the standard Helvetica font (not embedded). Every 10th page
           repeats an earlier page exactly, every 25th page repeats one with
           a single character changed, and every 50th page carries a small
           gray image (four different images, repeated).

Fixed seed: the same file on every run. Needs only python3.
"""
import os
import random
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import PdfWriter, stream  # noqa: E402

WORDS = ("the court held that party agreement notice witness exhibit counsel "
         "deposition record motion order judgment claim evidence testimony "
         "contract breach damages plaintiff defendant appeal review discovery "
         "privilege document letter memo schedule invoice payment account").split()
PAGES = 1000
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


def main(folder):
    rng = random.Random(20261214)
    pdf = PdfWriter()
    font = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    images = [image(pdf, rng) for _ in range(4)]
    pages_root = pdf.reserve()
    texts = []
    kids = []
    for number in range(1, PAGES + 1):
        if number % 10 == 0:
            lines = texts[rng.randrange(len(texts))]
        elif number % 25 == 0:
            lines = near_copy(texts[rng.randrange(len(texts))], rng)
        else:
            lines = page_lines(rng)
        texts.append(lines)
        with_image = number % 50 == 0
        resources = b"/Font << /F1 %d 0 R >>" % font
        if with_image:
            resources += b" /XObject << /Im0 %d 0 R >>" % images[(number // 50) % 4]
        body = pdf.add(stream(content(lines, with_image), b"/Filter /FlateDecode "))
        kids.append(pdf.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Resources << %s >> "
                            b"/Contents %d 0 R >>" % (pages_root, resources, body)))
    pdf.set(pages_root, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (
        len(kids), b" ".join(b"%d 0 R" % k for k in kids)))
    root = pdf.add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages_root)
    pdf.write(folder + "/pages.pdf", root)


if __name__ == "__main__":
    main(sys.argv[1])
