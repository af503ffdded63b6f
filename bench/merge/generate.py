#!/usr/bin/env python3
"""Writes the merge benchmark's input, deterministically.

Usage: generate.py SCRATCH [COUNT] [PAGES]

SCRATCH/src/doc_NNNN.pdf: COUNT PDFs (default 500) of PAGES pages (default 5),
each page a screen of prose in a standard font, headed "Document NNNN page P"
so a checker can tell from the text where a page came from. Every file has
bookmarks and internal links pointing at its own pages, written both ways a
PDF may hold them (a /GoTo action and a bare /Dest):

- bookmarks "DNNNN Summary" -> page 1, "DNNNN Part A" -> 2 with the child
  "DNNNN Detail A.1" -> 3, "DNNNN Part B" -> 4, "DNNNN Appendix" -> last;
- links: page 1 -> 4, page 3 -> 1, page 5 -> 2 (LINKS below), and one web
  link on page 2 that is not internal.

SCRATCH/base.pdf is the one-page portfolio shell (with a /Collection) the
files are added to; SCRATCH/files.txt lists the files in portfolio order.
The same arguments always give the same bytes.
"""
import os
import random
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import PdfWriter, stream, write_portfolio_inputs  # noqa: E402

SEED = 20240612
# (page from, page to), counted from 1; a target past the end is the last page.
LINKS = ((1, 4), (3, 1), (5, 2))
OUTLINE = (("Summary", 1, ()), ("Part A", 2, (("Detail A.1", 3),)), ("Part B", 4, ()), ("Appendix", 0, ()))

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


def link(page_obj, target_obj, index, as_action):
    rect = b"[72 %d 300 %d]" % (640 - 30 * index, 660 - 30 * index)
    dest = b"[%d 0 R /XYZ 0 792 null]" % target_obj
    target = b"/A << /S /GoTo /D %s >>" % dest if as_action else b"/Dest %s" % dest
    return b"<< /Type /Annot /Subtype /Link /Rect %s /Border [0 0 1] /P %d 0 R %s >>" % (rect, page_obj, target)


def outline(pdf, root, number, page_objs):
    """The outline tree, each item pointing at one page; even items by action, odd by /Dest."""
    def chain(items, parent):
        numbers = [pdf.reserve() for _ in items]
        for i, (title, page, children) in enumerate(items):
            dest = b"[%d 0 R /Fit]" % page_objs[(page or len(page_objs)) - 1]
            how = b"/A << /S /GoTo /D %s >>" % dest if i % 2 == 0 else b"/Dest %s" % dest
            extra = b""
            if i > 0:
                extra += b" /Prev %d 0 R" % numbers[i - 1]
            if i + 1 < len(items):
                extra += b" /Next %d 0 R" % numbers[i + 1]
            if children:
                kids = chain([(t, p, ()) for t, p in children], numbers[i])
                extra += b" /First %d 0 R /Last %d 0 R /Count -%d" % (kids[0], kids[-1], len(kids))
            pdf.set(numbers[i], b"<< /Title (D%04d %s) /Parent %d 0 R %s%s >>" %
                    (number, title.encode(), parent, how, extra))
        return numbers

    top = chain(OUTLINE, root)
    pdf.set(root, b"<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>" % (top[0], top[-1], len(top)))


def document(number, pages, rng):
    pdf = PdfWriter()
    tree = pdf.reserve()
    outlines = pdf.reserve()
    body = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>")
    head = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>")
    resources = pdf.add(b"<< /Font << /F1 %d 0 R /F2 %d 0 R >> >>" % (body, head))
    page_objs = [pdf.reserve() for _ in range(pages)]
    for index, page_obj in enumerate(page_objs):
        page = index + 1
        annots = []
        for i, (source, target) in enumerate(LINKS):
            if source == page and source <= pages:
                annots.append(pdf.add(link(page_obj, page_objs[min(target, pages) - 1], i, i % 2 == 0)))
        if page == 2:
            annots.append(pdf.add(b"<< /Type /Annot /Subtype /Link /Rect [72 40 300 60] /Border [0 0 0] "
                                  b"/A << /S /URI /URI (https://example.com/%d) >> >>" % number))
        content = pdf.add(stream(page_text(rng, number, page), b"/Filter /FlateDecode "))
        annot_list = b" /Annots [%s]" % b" ".join(b"%d 0 R" % a for a in annots) if annots else b""
        pdf.set(page_obj, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Resources %d 0 R "
                          b"/Contents %d 0 R%s >>" % (tree, resources, content, annot_list))
    kids = b" ".join(b"%d 0 R" % n for n in page_objs)
    pdf.set(tree, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (pages, kids))
    outline(pdf, outlines, number, page_objs)
    info = pdf.add(b"<< /Title (Document %04d) >>" % number)
    root = pdf.add(b"<< /Type /Catalog /Pages %d 0 R /Outlines %d 0 R /PageMode /UseOutlines >>" % (tree, outlines))
    data = pdf.bytes(root)
    return data.replace(b"/Root %d 0 R" % root, b"/Root %d 0 R /Info %d 0 R" % (root, info))


def main():
    scratch = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    pages = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    src = os.path.join(scratch, "src")
    os.makedirs(src, exist_ok=True)
    rng = random.Random(SEED)
    names = []
    for number in range(1, count + 1):
        name = "doc_%04d.pdf" % number
        with open(os.path.join(src, name), "wb") as f:
            f.write(document(number, pages, rng))
        names.append(name)
    write_portfolio_inputs(scratch, names, "Merge benchmark portfolio")


if __name__ == "__main__":
    main()
