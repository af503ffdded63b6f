"""A minimal PDF writer for the benchmarks' generators.

The generators write their PDFs by hand so the inputs are the same bytes on
every machine, with no PDF library to install. Objects are numbered from 1
in the order they are added; the file has one classic xref table.
Generators import it with bench/ put on sys.path from their own location.
"""
import os

# The binary comment line makes tools treat the file as binary.
HEADER = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"


def serialize(objects, root, header=HEADER):
    """The file's bytes: OBJECTS (bodies, numbered from 1), xref and trailer."""
    out = bytearray(header)
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, root, xref)
    return bytes(out)


class PdfWriter:
    """Collects object bodies; reserve() numbers an object whose body
    (e.g. a parent that lists its kids) is only known later."""

    def __init__(self, header=HEADER):
        self.header = header
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def reserve(self):
        return self.add(b"")

    def set(self, number, body):
        self.objects[number - 1] = body

    def bytes(self, root):
        return serialize(self.objects, root, self.header)

    def write(self, path, root):
        with open(path, "wb") as f:
            f.write(self.bytes(root))


def stream(data, extra=b""):
    """A stream object's body; EXTRA (ending in a space) goes into its dictionary."""
    return b"<< /Length %d %s>>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def portfolio_shell(title, header=HEADER):
    """A one-page PDF showing TITLE, with a /Collection so readers treat it
    as a portfolio: the shell run.sh adds the generated files to."""
    pdf = PdfWriter(header)
    content = pdf.add(stream(b"BT /F1 24 Tf 72 720 Td (%s) Tj ET" % title.encode()))
    page = pdf.add(b"<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                   b"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>"
                   % content)
    pdf.add(b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    root = pdf.add(b"<< /Type /Catalog /Pages 3 0 R /Collection << /Type /Collection /View /D >> >>")
    return pdf.bytes(root)


def write_portfolio_inputs(scratch, names, title, header=HEADER):
    """SCRATCH/base.pdf (portfolio_shell) and SCRATCH/files.txt, the names of
    the files in SCRATCH/src one a line in portfolio order, as run.sh reads them."""
    with open(os.path.join(scratch, "base.pdf"), "wb") as f:
        f.write(portfolio_shell(title, header))
    with open(os.path.join(scratch, "files.txt"), "w") as f:
        f.write("".join(name + "\n" for name in names))
