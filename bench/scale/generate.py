#!/usr/bin/env python3
"""Writes the inputs of the scale benchmark into FOLDER:

docs/Doc_NNN.pdf   DOCS documents (default 80) of 1 to 7 prose pages each,
                   PAGES pages in all (default 320), the pages of the TIFF
                   benchmark's text.pdf (Times-Roman and Helvetica, not
                   embedded);
pages/Page_NNN.pdf the same PAGES pages as one-page documents: the same
                   work with more documents, which gives the cost of a
                   document apart from the cost of its pages.
more/Doc_NNN.pdf   3 x DOCS more documents, 3 x PAGES pages, alike: with docs/
                   the large case, whose only use is the gather's growth;
counts             "CASE DOCUMENTS PAGES" a line for docs, half (the first
                   half of docs/), pages and large.

Fixed seed: the same files on every run. Needs python3.
"""
import os
import random
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, ".."))
sys.path.insert(0, os.path.join(here, "..", "tiff"))
from generate import text_pdf  # noqa: E402


def sizes(documents, pages, rng):
    """DOCUMENTS page counts between 1 and 7 that add up to PAGES."""
    counts = [1] * documents
    while sum(counts) < pages:
        k = rng.randrange(documents)
        if counts[k] < 7:
            counts[k] += 1
    return counts


def main():
    folder = sys.argv[1]
    documents = int(os.environ.get("DOCS", "80"))
    pages = int(os.environ.get("PAGES", "320"))
    if not documents <= pages <= 7 * documents:
        sys.exit("generate.py: PAGES must lie between DOCS and 7 x DOCS")
    rng = random.Random(20261215)
    for name in ("docs", "pages", "more"):
        os.makedirs(os.path.join(folder, name), exist_ok=True)
    counts = sizes(documents, pages, rng)
    for index, count in enumerate(counts):
        text_pdf(os.path.join(folder, "docs", "Doc_%03d.pdf" % index), count, rng)
    for index in range(pages):
        text_pdf(os.path.join(folder, "pages", "Page_%03d.pdf" % index), 1, rng)
    more = sizes(3 * documents, 3 * pages, rng)
    for index, count in enumerate(more):
        text_pdf(os.path.join(folder, "more", "Doc_%03d.pdf" % index), count, rng)
    half = documents // 2
    with open(os.path.join(folder, "counts"), "w") as out:
        out.write("docs %d %d\nhalf %d %d\npages %d %d\nlarge %d %d\n" % (
            documents, pages, half, sum(counts[:half]), pages, pages, 4 * documents, 4 * pages))


if __name__ == "__main__":
    main()
