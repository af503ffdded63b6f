#!/usr/bin/env python3
"""Writes the message benchmark's input, deterministically.

Usage: generate.py SCRATCH CORPUS_MSG_FOLDER [COUNT]

COUNT (500) messages go to SCRATCH/src/ as copies of the corpus messages
taken in turn ("m0001-<name>"); SCRATCH/names.txt lists them in portfolio
order; SCRATCH/base.pdf is the one-page portfolio shell they are added to.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import serialize, stream  # noqa: E402

HEADER = b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"


def base_pdf():
    return serialize(
        [
            b"<< /Type /Catalog /Pages 2 0 R /Collection << /Type /Collection /View /D >> >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
            stream(b""),
        ],
        1,
        HEADER,
    )


def main():
    scratch, corpus = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    sources = sorted(name for name in os.listdir(corpus) if name.lower().endswith(".msg"))
    os.makedirs(os.path.join(scratch, "src"), exist_ok=True)
    names = []
    for i in range(count):
        source = sources[i % len(sources)]
        name = "m%04d-%s" % (i + 1, source)
        shutil.copyfile(os.path.join(corpus, source), os.path.join(scratch, "src", name))
        names.append(name)
    with open(os.path.join(scratch, "names.txt"), "w") as out:
        out.write("".join(name + "\n" for name in names))
    with open(os.path.join(scratch, "base.pdf"), "wb") as out:
        out.write(base_pdf())


if __name__ == "__main__":
    main()
