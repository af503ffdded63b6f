#!/usr/bin/env bash
# Times `tessarin duplicate-pages` on generated PDFs of 1,000 and 10,000
# pages, in text mode (within 2 character edits) and in visual mode, next
# to `mutool draw -F txt` (MuPDF's own text of every page: the peer for text
# mode) and to what a user would otherwise run to find the same pages:
# pdftotext of every page with a hash of each page's text, and Ghostscript
# thumbnails (9 dpi: one pixel per 8 points) with an md5sum of each. Prints
# how each command's time grows from the smallest to the largest size.
# Every tessarin run's duplicates (its report) must be the ones the
# generator made, and its output must lack exactly those pages; otherwise
# the exit status is 1. See bench/README.md. No network; needs python3,
# Ghostscript (`gs`), poppler-utils, qpdf and mupdf-tools.
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-dupes); the
#              generated inputs are kept there and reused
#   RUNS       timed runs per command, after one warm-up (default 3)
#   PAGES      page counts, smallest first (default "1000 10000")
#   BASELINE   an earlier build of the program, timed and checked in the
#              same rounds (rows "before") for a before/after comparison
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench-dupes}
sizes=${PAGES:-1000 10000}
missing_hint=" (apt-get install -y ghostscript poppler-utils qpdf mupdf-tools)"
source "$here/../lib.sh"

generate() {
  mkdir -p "$scratch"
  local pages
  for pages in $sizes; do
    if [[ -s $scratch/pages-$pages.pdf && -e $scratch/generated-$pages-v2 ]]; then
      echo "Reusing the $pages-page input in $scratch"
      continue
    fi
    echo "Generating pages-$pages.pdf in $scratch..."
    python3 "$here/generate.py" "$scratch" "$pages"
    touch "$scratch/generated-$pages-v2"
  done
}

before=${BASELINE:-}

run_tessarin() {  # results pages mode options...
  run_program "$tessarin" tessarin "$@"
  if [[ -n $before ]]; then run_program "$before" before "$@"; fi
}

run_program() {  # program label results pages mode options...
  local program=$1 results=$3 pages=$4 mode=$5 name="$2-$5-$4"
  shift 5
  prepare "$name"
  XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    measure "$results" "$name" "$program" --yes duplicate-pages "$scratch/pages-$pages.pdf" \
    -o "$scratch/out/$name/out.pdf" --report "$scratch/out/$name/report.htm" --mode "$mode" "$@"
}

# MuPDF's text of every page, as the peer of text mode: the same engine
# reading the same pages, with no comparison.
run_mutool() {  # results pages
  prepare "mutool-$2"
  quiet_errors=1 measure "$1" "mutool-$2" mutool draw -q -F txt -o "$scratch/out/mutool-$2/text.txt" "$scratch/pages-$2.pdf"
}

# Text of every page in one pdftotext call, then pages with equal text
# grouped by hash (exact matches only: no edit distance).
run_reference_text() {  # results pages
  prepare "reference-text-$2"
  measure "$1" "reference-text-$2" bash -c \
    'pdftotext -layout "$1" "$2/text.txt" && python3 -c "
import hashlib, sys
pages = open(sys.argv[1], encoding=\"utf-8\", errors=\"replace\").read().split(\"\f\")
seen = {}
print(sum(1 for p in pages if hashlib.md5(p.encode()).hexdigest() in seen or seen.setdefault(hashlib.md5(p.encode()).hexdigest(), 0)))
" "$2/text.txt"' _ "$scratch/pages-$2.pdf" "$scratch/out/reference-text-$2"
}

# One thumbnail a page at one pixel per 8 points, then their checksums.
run_reference_visual() {  # results pages
  prepare "reference-visual-$2"
  measure "$1" "reference-visual-$2" bash -c \
    'gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r9 -o "$2/page_%05d.ppm" "$1" && md5sum "$2"/page_*.ppm | sort | uniq -w32 -d | wc -l' \
    _ "$scratch/pages-$2.pdf" "$scratch/out/reference-visual-$2"
}

round() {
  local pages
  for pages in $sizes; do
    run_tessarin "$1" "$pages" text --max-diff 2
    run_mutool "$1" "$pages"
    run_reference_text "$1" "$pages"
    run_tessarin "$1" "$pages" visual
    run_reference_visual "$1" "$pages"
  done
}

# The last run of each size and mode: its report lists the generator's
# duplicates in the order found, and its output has the other pages.
check_outputs() {
  local pages mode label status=0
  for label in tessarin ${before:+before}; do
  for pages in $sizes; do
    for mode in text visual; do
      python3 - "$scratch" "$pages" "$mode" "$label" <<'PY' || status=1
import json, re, subprocess, sys
scratch, pages, mode, label = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
out = "%s/out/%s-%s-%d" % (scratch, label, mode, pages)
expected = json.load(open("%s/expected-%d.json" % (scratch, pages)))[mode]
report = open(out + "/report.htm", encoding="utf-8-sig").read()
found = [[int(a), int(b)] for a, b in re.findall(r"<li>Page (\d+)[^<]*?of page (\d+)\)", report)]
left = int(subprocess.run(["qpdf", "--show-npages", out + "/out.pdf"], check=True,
                          capture_output=True, text=True).stdout)
ok = found == expected and left == pages - len(expected)
print("%s %s, %d pages: %d duplicates (expected %d), %d pages left: %s"
      % (label, mode, pages, len(found), len(expected), left, "ok" if ok else "DIFFERENT"))
sys.exit(0 if ok else 1)
PY
    done
  done
  done
  return $status
}

report() {
  SIZES=$sizes median_report "$1" <<'PY'
import os
sizes = [int(size) for size in os.environ["SIZES"].split()]
before = os.path.exists(results + "/before-text-%d" % sizes[0])
print("| pages | mode | tessarin wall s | CPU s | peer | peer wall s | CPU s | ratio (wall) | ratio (CPU) |")
print("|---:|---|---:|---:|---|---:|---:|---:|---:|")
rows = [("text", "mutool-%d", "`mutool draw -F txt`"),
        ("text", "reference-text-%d", "pdftotext + hash"),
        ("visual", "reference-visual-%d", "gs 9 dpi + md5sum")]
for pages in sizes:
    for mode, peer, label in rows:
        mine = "tessarin-%s-%d" % (mode, pages)
        tw, tc = median(mine, 0), median(mine, 1)
        pw, pc = median(peer % pages, 0), median(peer % pages, 1)
        print("| %d | %s | %.2f | %.2f | %s | %.2f | %.2f | %.2f | %.2f |"
              % (pages, mode, tw, tc, label, pw, pc, tw / pw, tc / pc))
        if before and peer.startswith("mutool") or before and mode == "visual":
            bw, bc = median("before-%s-%d" % (mode, pages), 0), median("before-%s-%d" % (mode, pages), 1)
            print("| %d | %s, before | %.2f | %.2f | %s | %.2f | %.2f | %.2f | %.2f |"
                  % (pages, mode, bw, bc, label, pw, pc, bw / pw, bc / pc))
if len(sizes) > 1:
    small, large = sizes[0], sizes[-1]
    print()
    print("Growth from %d to %d pages (%.0fx the pages; goal for tessarin: at most %.0fx the time):"
          % (small, large, large / small, 1.1 * large / small))
    print()
    print("| command | wall | CPU |")
    print("|---|---:|---:|")
    names = ["tessarin-text-%d", "tessarin-visual-%d", "mutool-%d", "reference-text-%d", "reference-visual-%d"]
    if before:
        names[2:2] = ["before-text-%d", "before-visual-%d"]
    for name in names:
        print("| %s | %.1fx | %.1fx |" % (name.replace("-%d", ""),
                                          median(name % large, 0) / median(name % small, 0),
                                          median(name % large, 1) / median(name % small, 1)))
PY
}

main() {
  check_tools "Release RelWithDebInfo" python3 gs pdftotext qpdf mutool
  generate
  run_rounds "$scratch/results"
  local status=0
  check_outputs || status=1
  print_report "$scratch/results"
  return $status
}

main "$@"
