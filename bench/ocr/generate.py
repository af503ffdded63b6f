"""Writes SCRATCH/source.pdf: PAGES Letter pages of English prose in
Helvetica 11 pt, every third page turned by 1.5 degrees as a skewed scan is.
run.sh rasterises it at 300 dpi into the page images both commands read."""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import PdfWriter, stream  # noqa: E402

WORDS = ("the of and to in that is was for on with as by at from this shipment invoice contract delivery "
         "warehouse carrier payment account schedule agreement meeting counsel records review party notice "
         "letter office customer order freight terms renewal March April Monday department attached signed "
         "copy request please confirm whether before after during between under within").split()


def main(scratch, pages):
    rng = random.Random(23)
    pdf = PdfWriter()
    pages_ref = pdf.reserve()
    font = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    kids = []
    for number in range(pages):
        angle = math.radians(1.5 if number % 3 == 2 else 0)
        c, s = math.cos(angle), math.sin(angle)
        lines = []
        for _ in range(40):
            line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(9, 12)))
            lines.append(b"(%s.) Tj T*" % line.capitalize().encode())
        content = b"q %.5f %.5f %.5f %.5f %.3f %.3f cm BT /F1 11 Tf 16 TL 60 720 Td %s ET Q" % (
            c, s, -s, c, 306 - 306 * c + 396 * s, 396 - 306 * s - 396 * c, b" ".join(lines))
        body = pdf.add(stream(content))
        kids.append(pdf.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                            b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (pages_ref, body, font)))
    pdf.set(pages_ref, b"<< /Type /Pages /Kids [%s] /Count %d >>"
            % (b" ".join(b"%d 0 R" % k for k in kids), len(kids)))
    root = pdf.add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages_ref)
    pdf.write(os.path.join(scratch, "source.pdf"), root)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
