#!/usr/bin/env bash
# Times `tessarin duplicate-pages` on a generated 1,000-page PDF, in text
# mode (within 2 character edits) and in visual mode, next to what a user
# would otherwise run to find the same pages: pdftotext of every page with a
# hash of each page's text, and Ghostscript thumbnails (9 dpi: one pixel per
# 8 points) with an md5sum of each. See bench/README.md. No network; needs
# python3, Ghostscript (`gs`) and poppler-utils.
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-dupes); the
#              generated input is kept there and reused
#   RUNS       timed runs per command, after one warm-up (default 3)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench-dupes}
source "$here/../lib.sh"

generate() {
  if [[ -s $scratch/pages.pdf && -e $scratch/generated-v1 ]]; then
    echo "Reusing the input in $scratch"
    return
  fi
  echo "Generating pages.pdf in $scratch..."
  rm -rf "$scratch"
  mkdir -p "$scratch"
  python3 "$here/generate.py" "$scratch"
  touch "$scratch/generated-v1"
}

run_tessarin() {  # results mode options...
  local results=$1 mode=$2
  shift 2
  prepare "tessarin-$mode"
  XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    measure "$results" "tessarin-$mode" "$tessarin" --yes duplicate-pages "$scratch/pages.pdf" \
    -o "$scratch/out/tessarin-$mode/out.pdf" --mode "$mode" "$@"
}

# Text of every page in one pdftotext call, then pages with equal text
# grouped by hash (exact matches only: no edit distance).
run_reference_text() {  # results
  prepare reference-text
  measure "$1" reference-text bash -c \
    'pdftotext -layout "$1" "$2/text.txt" && python3 -c "
import hashlib, sys
pages = open(sys.argv[1], encoding=\"utf-8\", errors=\"replace\").read().split(\"\f\")
seen = {}
print(sum(1 for p in pages if hashlib.md5(p.encode()).hexdigest() in seen or seen.setdefault(hashlib.md5(p.encode()).hexdigest(), 0)))
" "$2/text.txt"' _ "$scratch/pages.pdf" "$scratch/out/reference-text"
}

# One thumbnail a page at one pixel per 8 points, then their checksums.
run_reference_visual() {  # results
  prepare reference-visual
  measure "$1" reference-visual bash -c \
    'gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r9 -o "$2/page_%04d.ppm" "$1" && md5sum "$2"/page_*.ppm | sort | uniq -w32 -d | wc -l' \
    _ "$scratch/pages.pdf" "$scratch/out/reference-visual"
}

round() {
  run_tessarin "$1" text --max-diff 2
  run_reference_text "$1"
  run_tessarin "$1" visual
  run_reference_visual "$1"
}

check_outputs() {
  local mode
  for mode in text visual; do
    python3 - "$scratch/out/tessarin-$mode/out.pdf" "$mode" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
count = re.search(rb"/Type\s*/Pages\b[^>]*?/Count\s+(\d+)", data) or re.search(rb"/Count\s+(\d+)[^>]*?/Type\s*/Pages", data)
print("%s: output has %s pages" % (sys.argv[2], count.group(1).decode() if count else "?"))
PY
  done
}

report() {
  median_report "$1" <<'PY'
print("| mode | tessarin wall s | CPU s | reference wall s | CPU s | ratio (wall) | ratio (CPU) |")
print("|---|---:|---:|---:|---:|---:|---:|")
for mode in ("text", "visual"):
    tw, tc = median("tessarin-" + mode, 0), median("tessarin-" + mode, 1)
    rw, rc = median("reference-" + mode, 0), median("reference-" + mode, 1)
    print("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |" % (mode, tw, tc, rw, rc, tw / rw, tc / rc))
PY
}

main() {
  check_tools "Release RelWithDebInfo" python3 gs pdftotext
  generate
  run_rounds "$scratch/results"
  check_outputs
  print_report "$scratch/results"
}

main "$@"
