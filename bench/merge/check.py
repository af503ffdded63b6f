#!/usr/bin/env python3
"""Checks a merged PDF of the benchmark's generated files.

Usage: check.py MERGED.pdf COUNT PAGES [--no-outlines]

Every page is identified by its heading ("Document NNNN page P", read with
pdftotext); the pages must be all COUNT x PAGES source pages in order. Every
internal link (a /GoTo action or a bare /Dest) must land on the page of the
same document that generate.py's LINKS names, and every bookmark "DNNNN ..."
on the page OUTLINE names (with --no-outlines, for tools that drop bookmarks,
missing ones are not counted as faults). Prints one summary line; exit status 1 on a
mismatch.
"""
import json
import re
import subprocess
import sys

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from generate import LINKS, OUTLINE  # noqa: E402

HEADING = re.compile(r"Document (\d{4}) page (\d+)")


def page_identities(path):
    text = subprocess.run(["pdftotext", "-q", path, "-"], capture_output=True, check=True, text=True).stdout
    pages = text.split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    found = []
    for page in pages:
        match = HEADING.search(page)
        found.append((int(match.group(1)), int(match.group(2))) if match else None)
    return found


def load_json(path):
    out = subprocess.run(["qpdf", "--json", "--json-key=pages", "--json-key=outlines", "--json-key=qpdf", path],
                         capture_output=True, check=False, text=True)
    if out.returncode not in (0, 3):
        raise SystemExit("qpdf --json failed on %s: %s" % (path, out.stderr))
    return json.loads(out.stdout)


def resolve(objects, value):
    if isinstance(value, str) and value.endswith(" R"):
        entry = objects.get("obj:" + value, {})
        return entry.get("value", entry.get("stream", {}).get("dict"))
    return value


def link_target(objects, annot):
    dest = annot.get("/Dest")
    action = resolve(objects, annot.get("/A"))
    if dest is None and isinstance(action, dict) and action.get("/S") == "/GoTo":
        dest = action.get("/D")
    dest = resolve(objects, dest)
    if isinstance(dest, list) and dest and isinstance(dest[0], str):
        return dest[0]
    return None


def expected_links(pages):
    return {source: min(target, pages) for source, target in LINKS if source <= pages}


def expected_outline(pages):
    wanted = {}
    for title, page, children in OUTLINE:
        wanted[title] = page or pages
        for child, child_page in children:
            wanted[child] = child_page
    return wanted


def walk_outlines(items):
    for item in items:
        yield item
        yield from walk_outlines(item.get("kids", []))


def main():
    path, count, pages = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with_outlines = "--no-outlines" not in sys.argv
    problems = []
    identities = page_identities(path)
    wanted = [(d, p) for d in range(1, count + 1) for p in range(1, pages + 1)]
    if identities != wanted:
        first = next((i for i, (a, b) in enumerate(zip(identities, wanted)) if a != b), min(len(identities), len(wanted)))
        problems.append("pages: %d found, %d wanted; first difference at page %d" %
                        (len(identities), len(wanted), first + 1))
    data = load_json(path)
    objects = data["qpdf"][1]
    position = {page["object"]: page["pageposfrom1"] - 1 for page in data["pages"]}
    links = {source: target for source, target in expected_links(pages).items()}
    good_links = 0
    for index, page in enumerate(data["pages"]):
        source = identities[index] if index < len(identities) else None
        if source is None:
            continue
        annots = resolve(objects, resolve(objects, page["object"]).get("/Annots")) or []
        internal = []
        for ref in annots:
            annot = resolve(objects, ref)
            if not isinstance(annot, dict) or annot.get("/Subtype") != "/Link":
                continue
            target = link_target(objects, annot)
            if target is not None:
                internal.append(target)
        want = links.get(source[1])
        if want is None and not internal:
            continue
        if want is not None and len(internal) != 1:
            problems.append("page %d (%s): %d internal links" % (index + 1, source, len(internal)))
            continue
        landed = identities[position[internal[0]]] if internal[0] in position else None
        if landed != (source[0], want):
            problems.append("page %d (%s): link lands on %s" % (index + 1, source, landed))
        else:
            good_links += 1
    outline_titles = expected_outline(pages)
    good_outlines = 0
    for item in walk_outlines(data.get("outlines", [])):
        match = re.match(r"D(\d{4}) (.*)", item.get("title", ""))
        if not match or match.group(2) not in outline_titles:
            continue
        dest = item.get("dest")
        target = dest[0] if isinstance(dest, list) and dest else None
        landed = identities[position[target]] if target in position else None
        if landed != (int(match.group(1)), outline_titles[match.group(2)]):
            problems.append("bookmark %r lands on %s" % (item["title"], landed))
        else:
            good_outlines += 1
    want_outlines = count * len(outline_titles)
    if with_outlines and good_outlines != want_outlines:
        problems.append("%d of %d bookmarks right" % (good_outlines, want_outlines))
    want_links = count * len(expected_links(pages))
    if good_links != want_links:
        problems.append("%d of %d internal links right" % (good_links, want_links))
    summary = "%s: %d pages, %d/%d links and %d/%d bookmarks on the right pages" % (
        path.rsplit("/", 1)[-1], len(identities), good_links, want_links, good_outlines, want_outlines)
    print(summary + ("" if not problems else "; PROBLEMS: " + "; ".join(problems[:5])))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
