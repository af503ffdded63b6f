#!/usr/bin/env python3
"""Compares a distributed run's output folder with a single run's: the same
files (the distribution's own folder aside), each the same bytes or the
same text once what differs between any two runs is masked (dates and
times, the run's duration, a PDF's identifier, the private temporary folder
a run extracts into), or for a PDF whose date is compressed, the same words
(pdftotext). Prints the differences; exits 1 when there are any.

usage: compare.py SINGLE DISTRIBUTED
"""
import os
import re
import subprocess
import sys

PLAN_FOLDER = ".tessarin-distribute"
MASKS = [
    (re.compile(rb'[^\s,;"<>]*/Norvane/TSTemp/'), b"TEMP/"),
    (re.compile(rb'[^\s,;"<>]*&#47;Norvane&#47;TSTemp&#47;'), b"TEMP/"),
    (re.compile(rb"\d+ hours, \d+ minutes, \d+ seconds"), b"ELAPSED"),
    (re.compile(rb"/ID ?\[ ?<[0-9a-fA-F]+> ?<[0-9a-fA-F]+> ?\]"), b"/ID []"),
    (re.compile(rb"(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} +\d{1,2} "), b"DAY "),
    (re.compile(rb"\d{1,4}[-/.:]\d{1,2}[-/.:]\d{1,4}"), b"DATE"),
]


def files(root):
    found = set()
    for folder, subfolders, names in os.walk(root):
        if folder == root and PLAN_FOLDER in subfolders:
            subfolders.remove(PLAN_FOLDER)
        found.update(os.path.relpath(os.path.join(folder, name), root) for name in names)
    return found


def masked(data):
    for pattern, replacement in MASKS:
        data = pattern.sub(replacement, data)
    return data


def words(path):
    return masked(subprocess.run(["pdftotext", path, "-"], capture_output=True).stdout)


def main():
    single, distributed = sys.argv[1:3]
    ones, others = files(single), files(distributed)
    problems = ["only in the single run: " + name for name in sorted(ones - others)]
    problems += ["only in the distributed run: " + name for name in sorted(others - ones)]
    for name in sorted(ones & others):
        with open(os.path.join(single, name), "rb") as f:
            one = f.read()
        with open(os.path.join(distributed, name), "rb") as f:
            other = f.read()
        if one == other or masked(one) == masked(other):
            continue
        if name.endswith(".pdf"):
            text = words(os.path.join(single, name))
            if text and text == words(os.path.join(distributed, name)):
                continue
        problems.append("differs: " + name)
    for line in problems[:20]:
        print("  " + line)
    print("%d files compared: %s" % (len(ones), "same" if not problems else "%d DIFFERENCES" % len(problems)))
    return 1 if problems or not ones else 0


if __name__ == "__main__":
    sys.exit(main())
