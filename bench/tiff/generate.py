#!/usr/bin/env python3
"""Writes the two inputs of the TIFF and text benchmark into FOLDER:

text.pdf   300 Letter pages of prose, 58 lines of about 95 characters each,
           in the standard Times-Roman and Helvetica fonts (not embedded).
scan.pdf   100 Letter pages, each one gray 300 dpi JPEG (2550 x 3300) of
           dark text-like strokes on a noisy paper tone, as a scanner makes
           them; twelve different scans, repeated.

Fixed seed: the same files on every run. Needs python3 and Ghostscript
(`gs` encodes the JPEGs).
"""
import os
import random
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import PdfWriter, stream  # noqa: E402

WORDS = ("the court held that party agreement notice witness exhibit counsel "
         "deposition record motion order judgment claim evidence testimony "
         "contract breach damages plaintiff defendant appeal review discovery "
         "privilege document letter memo schedule invoice payment account").split()


def pages_tree(pdf, page_numbers, pages):
    kids = b" ".join(b"%d 0 R" % n for n in page_numbers)
    pdf.set(pages, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (len(page_numbers), kids))
    return pdf.add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages)


def text_pdf(path, count, rng):
    pdf = PdfWriter()
    pages = pdf.reserve()
    times = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>")
    helv = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>")
    resources = pdf.add(b"<< /Font << /F1 %d 0 R /F2 %d 0 R >> >>" % (times, helv))
    numbers = []
    for index in range(count):
        lines = [b"BT /F2 14 Tf 72 740 Td (Memorandum %d) Tj ET" % (index + 1), b"BT /F1 10 Tf 12 TL 72 716 Td"]
        for _ in range(58):
            words = []
            while sum(len(w) + 1 for w in words) < 95:
                words.append(rng.choice(WORDS))
            lines.append(b"(" + " ".join(words).encode() + b") '")
        lines.append(b"ET")
        content = pdf.add(stream(zlib.compress(b"\n".join(lines)), b"/Filter /FlateDecode "))
        numbers.append(pdf.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Resources %d 0 R "
                               b"/Contents %d 0 R >>" % (pages, resources, content)))
    pdf.write(path, pages_tree(pdf, numbers, pages))


def scan_image(folder, index, rng):
    """A gray page as JPEG bytes: paper noise with rows of dark strokes."""
    width, height = 2550, 3300
    paper = [bytes(rng.randrange(215, 250) for _ in range(width)) for _ in range(16)]
    inked = []
    for _ in range(16):
        row = bytearray(rng.choice(paper))
        x = 300
        while x < width - 300:
            length = rng.randrange(20, 160)
            for i in range(x, min(x + length, width - 300)):
                row[i] = rng.randrange(10, 70)
            x += length + rng.randrange(15, 40)
        inked.append(bytes(row))
    rows = []
    for y in range(height):
        in_line = 300 <= y < height - 300 and (y % 50) < 26 and rng.random() < 0.9
        rows.append(rng.choice(inked) if in_line and (y % 50) > 4 else rng.choice(paper))
    raw = os.path.join(folder, "scan%d.raw" % index)
    jpg = os.path.join(folder, "scan%d.jpg" % index)
    with open(raw, "wb") as f:
        f.write(b"".join(rows))
    program = ("<< /PageSize [612 792] >> setpagedevice 612 792 scale "
               "%d %d 8 [%d 0 0 -%d 0 %d] (%s) (r) file image showpage" % (width, height, width, height, height, raw))
    subprocess.run(["gs", "-q", "-dSAFER", "--permit-file-read=" + raw, "-dBATCH", "-dNOPAUSE",
                    "-sDEVICE=jpeggray", "-r300", "-dJPEGQ=80", "-o", jpg, "-c", program], check=True)
    os.remove(raw)
    with open(jpg, "rb") as f:
        data = f.read()
    os.remove(jpg)
    return data


def scan_pdf(path, count, folder, rng):
    pdf = PdfWriter()
    pages = pdf.reserve()
    images = []
    for index in range(12):
        data = scan_image(folder, index, rng)
        images.append(pdf.add(stream(data, b"/Type /XObject /Subtype /Image /Width 2550 /Height 3300 "
                                           b"/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode ")))
    numbers = []
    for index in range(count):
        content = pdf.add(stream(b"q 612 0 0 792 0 0 cm /Im0 Do Q"))
        numbers.append(pdf.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] "
                               b"/Resources << /XObject << /Im0 %d 0 R >> >> /Contents %d 0 R >>" %
                               (pages, images[index % len(images)], content)))
    pdf.write(path, pages_tree(pdf, numbers, pages))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20240611)
    text_pdf(os.path.join(folder, "text.pdf"), 300, rng)
    scan_pdf(os.path.join(folder, "scan.pdf"), 100, folder, rng)


if __name__ == "__main__":
    main()
