#!/usr/bin/env python3
"""Writes the input of the duplicate pages benchmark into FOLDER:

pages.pdf  1,000 Letter pages of prose, 20 lines of about 90 characters each,
           in the standard Helvetica font (not embedded). Every 10th page
           repeats an earlier page exactly, every 25th page repeats one with
           a single character changed, and every 50th page carries a small
           gray image (four different images, repeated).

Fixed seed: the same file on every run. Needs only python3.
"""
import random
import sys
import zlib

WORDS = ("the court held that party agreement notice witness exhibit counsel "
         "deposition record motion order judgment claim evidence testimony "
         "contract breach damages plaintiff defendant appeal review discovery "
         "privilege document letter memo schedule invoice payment account").split()
PAGES = 1000
LINES = 20


class PdfWriter:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def reserve(self):
        return self.add(b"")

    def set(self, number, body):
        self.objects[number - 1] = body

    def write(self, path, root):
        out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for number, body in enumerate(self.objects, 1):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for offset in offsets:
            out += b"%010d 00000 n \n" % offset
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
            len(self.objects) + 1, root, xref)
        with open(path, "wb") as f:
            f.write(out)


def stream(data, extra=b""):
    return b"<< /Length %d %s>>\nstream\n" % (len(data), extra) + data + b"\nendstream"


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
