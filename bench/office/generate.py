#!/usr/bin/env python3
"""Writes the office benchmark's input, deterministically.

Usage: generate.py SCRATCH [COUNT]

SCRATCH/src/: COUNT small office files (default 50), in turn .docx, .rtf,
.odt and .xlsx, each a page or two of prose (a table of figures for .xlsx),
made with the standard library only (zip + minimal XML, RTF as text).
SCRATCH/base.pdf is the one-page portfolio shell (with a /Collection) they
are added to; SCRATCH/files.txt lists them in portfolio order.
"""
import os
import random
import sys
import zipfile
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import write_portfolio_inputs  # noqa: E402

SEED = 20240613
KINDS = ("docx", "rtf", "odt", "xlsx")
WORDS = ("the of and to in is that for it as was with be by on not this are or from at which have an they "
         "deposition record motion order judgment claim evidence testimony contract breach damages plaintiff "
         "defendant appeal review discovery privilege document letter memo schedule invoice payment account").split()


def paragraphs(rng, count):
    return [" ".join(rng.choice(WORDS) for _ in range(rng.randrange(40, 90))).capitalize() + "." for _ in range(count)]


def write_zip(path, members):
    with zipfile.ZipFile(path, "w") as z:
        for name, data, compress in members:
            z.writestr(zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0)), data,
                       zipfile.ZIP_DEFLATED if compress else zipfile.ZIP_STORED)


def docx(path, title, texts):
    body = "".join("<w:p><w:r><w:t>%s</w:t></w:r></w:p>" % escape(t) for t in [title] + texts)
    write_zip(path, [
        ("[Content_Types].xml",
         '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
         'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
         'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/'
         'document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+'
         'xml"/></Types>', True),
        ("_rels/.rels",
         '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
         '2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
         'relationships/officeDocument" Target="word/document.xml"/></Relationships>', True),
        ("word/document.xml",
         '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/'
         'wordprocessingml/2006/main"><w:body>%s</w:body></w:document>' % body, True),
    ])


def rtf(path, title, texts):
    body = "".join("\\pard %s\\par\n" % t.replace("\\", "\\\\").replace("{", "\\{").replace("}", "\\}")
                   for t in texts)
    with open(path, "w", encoding="ascii") as f:
        f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24\n{\\b %s}\\par\n%s}\n" % (title, body))


def odt(path, title, texts):
    body = "".join("<text:p>%s</text:p>" % escape(t) for t in [title] + texts)
    write_zip(path, [
        ("mimetype", "application/vnd.oasis.opendocument.text", False),
        ("META-INF/manifest.xml",
         '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:'
         'xmlns:manifest:1.0" manifest:version="1.2"><manifest:file-entry manifest:full-path="/" manifest:media-type='
         '"application/vnd.oasis.opendocument.text"/><manifest:file-entry manifest:full-path="content.xml" '
         'manifest:media-type="text/xml"/></manifest:manifest>', True),
        ("content.xml",
         '<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:'
         'opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
         'office:version="1.2"><office:body><office:text>%s</office:text></office:body></office:document-content>'
         % body, True),
    ])


def xlsx(path, title, rng):
    rows = ['<row r="1"><c r="A1" t="inlineStr"><is><t>%s</t></is></c></row>' % escape(title)]
    for r in range(2, 42):
        rows.append('<row r="%d"><c r="A%d" t="inlineStr"><is><t>%s</t></is></c><c r="B%d"><v>%d</v></c>'
                    '<c r="C%d"><v>%.2f</v></c></row>' % (r, r, rng.choice(WORDS), r, rng.randrange(1, 999), r,
                                                          rng.uniform(1, 10000)))
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    write_zip(path, [
        ("[Content_Types].xml",
         '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
         'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
         'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/'
         'workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
         '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
         'officedocument.spreadsheetml.worksheet+xml"/></Types>', True),
        ("_rels/.rels",
         '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
         '2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/>'
         '</Relationships>' % rel, True),
        ("xl/workbook.xml",
         '<?xml version="1.0" encoding="UTF-8"?><workbook %s xmlns:r="%s"><sheets><sheet name="Figures" '
         'sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, rel), True),
        ("xl/_rels/workbook.xml.rels",
         '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
         '2006/relationships"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
         '</Relationships>' % rel, True),
        ("xl/worksheets/sheet1.xml",
         '<?xml version="1.0" encoding="UTF-8"?><worksheet %s><sheetData>%s</sheetData></worksheet>'
         % (ns, "".join(rows)), True),
    ])


def main():
    scratch = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    src = os.path.join(scratch, "src")
    os.makedirs(src, exist_ok=True)
    rng = random.Random(SEED)
    names = []
    for number in range(1, count + 1):
        kind = KINDS[(number - 1) % len(KINDS)]
        name = "file_%03d.%s" % (number, kind)
        path = os.path.join(src, name)
        title = "Office file %03d" % number
        if kind == "xlsx":
            xlsx(path, title, rng)
        else:
            {"docx": docx, "rtf": rtf, "odt": odt}[kind](path, title, paragraphs(rng, rng.randrange(4, 12)))
        names.append(name)
    # Version 1.7 and no binary comment line, as this shell always had: the same input bytes.
    write_portfolio_inputs(scratch, names, "Office benchmark portfolio", header=b"%PDF-1.7\n")


if __name__ == "__main__":
    main()
