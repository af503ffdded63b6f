#!/usr/bin/env python3
"""Writes the EML benchmark's input into SCRATCH (fixed seed):

- eml/NNN.eml: COUNT messages; even ones HTML with one inline PNG (cid),
  odd ones plain text; every third one carries a PDF or DOCX attachment;
- bodies/NNN.html (+ NNN.png beside it for HTML messages): the same bodies
  as files of their own, plain ones wrapped in <pre>, for the one-process-a-
  file yardstick.

Usage: generate.py SCRATCH COUNT
"""
import base64
import io
import os
import random
import struct
import sys
import zipfile
import zlib

WORDS = ("court motion exhibit discovery deposition counsel witness filing "
         "hearing brief record privilege schedule review matter client").split()


def paragraph(rng, words):
    return " ".join(rng.choice(WORDS) for _ in range(words)).capitalize() + "."


def png(rng, size=32):
    raw = b"".join(b"\0" + bytes(rng.randrange(256) for _ in range(size * 3)) for _ in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def pdf(text):
    content = ("BT /F1 12 Tf 72 720 Td (%s) Tj ET" % text).encode()
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
               b" /Resources << /Font << /F1 5 0 R >> >> >>",
               b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    out = io.BytesIO()
    out.write(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(out.tell())
        out.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")
    xref = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
    for offset in offsets:
        out.write(b"%010d 00000 n \n" % offset)
    out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref))
    return out.getvalue()


def docx(text):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-'
                   'officedocument.wordprocessingml.document.main+xml"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                   'relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/'
                   '2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr("word/document.xml",
                   '<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/'
                   '2006/main"><w:body><w:p><w:r><w:t>%s</w:t></w:r></w:p></w:body></w:document>' % text)
    return out.getvalue()


def b64(data):
    text = base64.b64encode(data).decode()
    return "\r\n".join(text[i:i + 76] for i in range(0, len(text), 76))


def main(scratch, count):
    rng = random.Random(500)
    os.makedirs(os.path.join(scratch, "eml"), exist_ok=True)
    os.makedirs(os.path.join(scratch, "bodies"), exist_ok=True)
    for n in range(count):
        name = "%03d" % n
        paragraphs = [paragraph(rng, rng.randrange(30, 120)) for _ in range(rng.randrange(3, 12))]
        headers = ("From: Sender %d <sender%d@example.com>\r\nTo: Counsel <counsel@example.com>\r\n"
                   "Subject: Matter %d\r\nDate: Tue, 01 Mar 2005 14:%02d:25 +0100\r\nMIME-Version: 1.0\r\n"
                   % (n % 37, n % 37, n, n % 60))
        parts = []
        if n % 2 == 0:
            image = png(rng)
            html = "<html><body>%s<p><img src=\"cid:img%d@bench\"></p></body></html>" % (
                "".join("<p>%s</p>" % p for p in paragraphs), n)
            related = ("Content-Type: multipart/related; boundary=\"R\"\r\n\r\n--R\r\n"
                       "Content-Type: text/html; charset=utf-8\r\n\r\n%s\r\n--R\r\nContent-Type: image/png\r\n"
                       "Content-ID: <img%d@bench>\r\nContent-Transfer-Encoding: base64\r\n\r\n%s\r\n--R--\r\n"
                       % (html, n, b64(image)))
            parts.append(related)
            with open(os.path.join(scratch, "bodies", name + ".png"), "wb") as f:
                f.write(image)
            body = html.replace("cid:img%d@bench" % n, name + ".png")
        else:
            text = "\r\n\r\n".join(paragraphs)
            parts.append("Content-Type: text/plain; charset=utf-8\r\n\r\n%s\r\n" % text)
            body = "<html><body><pre>%s</pre></body></html>" % text
        with open(os.path.join(scratch, "bodies", name + ".html"), "w") as f:
            f.write(body)
        if n % 3 == 0:
            if n % 2:
                data, file_name, kind = pdf("Exhibit %d" % n), "exhibit%d.pdf" % n, "application/pdf"
            else:
                data, file_name, kind = docx("Exhibit %d" % n), "exhibit%d.docx" % n, "application/octet-stream"
            parts.append("Content-Type: %s\r\nContent-Disposition: attachment; filename=\"%s\"\r\n"
                         "Content-Transfer-Encoding: base64\r\n\r\n%s\r\n" % (kind, file_name, b64(data)))
        message = headers + "Content-Type: multipart/mixed; boundary=\"M\"\r\n\r\n"
        message += "".join("--M\r\n" + part for part in parts) + "--M--\r\n"
        with open(os.path.join(scratch, "eml", name + ".eml"), "w", newline="") as f:
            f.write(message)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
