#!/usr/bin/env python3
"""Writes the stamp benchmark's input, deterministically.

Usage: generate.py SCRATCH [COUNT] [PAGES]

SCRATCH/src/doc_NNNN.pdf: COUNT PDFs (default 50) of PAGES Letter pages
(default 20), each page a screen of prose in a standard font.
SCRATCH/stamp.pdf: the one-page stamp qpdf overlays (a file name and a
six-digit number in the lower left corner, as the watermark draws them).
SCRATCH/control.csv: a Bates control file numbering every document in turn
into SCRATCH/out/bates; SCRATCH/files.txt lists the documents.
The same arguments always give the same bytes.
"""
import os
import random
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import PdfWriter, stream  # noqa: E402

SEED = 20261214
WORDS = ("the of and to in is that for it as was with be by on not this are or from at which have an they "
         "deposition record motion order judgment claim evidence testimony contract breach damages plaintiff "
         "defendant appeal review discovery privilege document letter memo schedule invoice payment account").split()


def page_text(rng, number, page):
    lines = [b"BT /F2 16 Tf 72 740 Td (Document %04d page %d) Tj ET" % (number, page), b"BT /F1 10 Tf 12 TL 72 700 Td"]
    for _ in range(40):
        words = []
        while sum(len(w) + 1 for w in words) < 90:
            words.append(rng.choice(WORDS))
        lines.append(b"(" + " ".join(words).encode() + b") '")
    lines.append(b"ET")
    return zlib.compress(b"\n".join(lines))


def document(rng, number, pages):
    pdf = PdfWriter()
    catalog = pdf.add(b"<< /Type /Catalog /Pages 2 0 R >>")
    tree = pdf.reserve()
    regular = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>")
    bold = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>")
    kids = []
    for page in range(1, pages + 1):
        content = pdf.add(stream(page_text(rng, number, page), b"/Filter /FlateDecode "))
        kids.append(pdf.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                            b"/Resources << /Font << /F1 %d 0 R /F2 %d 0 R >> >> >>" % (tree, content, regular, bold)))
    pdf.set(tree, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), len(kids)))
    return pdf.bytes(catalog)


def stamp():
    pdf = PdfWriter()
    catalog = pdf.add(b"<< /Type /Catalog /Pages 2 0 R >>")
    tree = pdf.reserve()
    font = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    content = pdf.add(stream(b"BT 0 0 0 rg /F1 10 Tf 51.02 30.6 Td (doc_0001.pdf 000001) Tj ET"))
    page = pdf.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                   b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (tree, content, font))
    pdf.set(tree, b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    return pdf.bytes(catalog)


def main():
    scratch = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    pages = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    rng = random.Random(SEED)
    os.makedirs(os.path.join(scratch, "src"), exist_ok=True)
    names = []
    for number in range(1, count + 1):
        name = "doc_%04d.pdf" % number
        with open(os.path.join(scratch, "src", name), "wb") as out:
            out.write(document(rng, number, pages))
        names.append(name)
    with open(os.path.join(scratch, "stamp.pdf"), "wb") as out:
        out.write(stamp())
    with open(os.path.join(scratch, "files.txt"), "w") as out:
        out.write("".join(name + "\n" for name in names))
    with open(os.path.join(scratch, "control.csv"), "w") as out:
        out.write("Filename,Folder,SaveAs,Prefix,Suffix,NumDigits,StartNumber,HorzAlign,VertAlign,DestFolder\n")
        for index, name in enumerate(names):
            folder = os.path.join(scratch, "src") if index == 0 else ""
            out.write("%s,%s,%s,ABC,,6,%d,2,1,%s\n" % (name, folder, name, index * pages + 1,
                                                      os.path.join(scratch, "out", "bates")))


if __name__ == "__main__":
    main()
