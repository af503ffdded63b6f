#!/usr/bin/env bash
# Times OCR inside `tessarin --no tiff-text --ocr=all` on a PAGES-page
# scanned PDF (300 dpi gray page images, image-only; every third page skewed
# 1.5 degrees) against the `tesseract` command run on the same page images
# one after another, the way a user would OCR a scan without us. Our run
# also writes the TIFF, the page PDF with its text layer and the text file
# of every page. See bench/README.md. Needs python3, poppler-utils, img2pdf
# and tesseract-ocr (with tesseract-ocr-eng).
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-ocr); the
#              generated inputs are kept there and reused
#   PAGES      pages of the scan (default 12)
#   RUNS       timed runs per command, after one warm-up (default 3)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench-ocr}
pages=${PAGES:-12}
missing_hint=" (apt-get install poppler-utils img2pdf tesseract-ocr tesseract-ocr-eng)"
source "$here/../lib.sh"

generate() {
  if [[ -s $scratch/scan.pdf && -e $scratch/generated-v1-$pages ]]; then
    echo "Reusing the inputs in $scratch"
    return
  fi
  echo "Generating a $pages-page scan in $scratch..."
  rm -rf "$scratch"
  mkdir -p "$scratch/pages"
  python3 "$here/generate.py" "$scratch" "$pages"
  pdftoppm -r 300 -gray -png "$scratch/source.pdf" "$scratch/pages/page"
  img2pdf "$scratch"/pages/page-*.png -o "$scratch/scan.pdf"
  touch "$scratch/generated-v1-$pages"
}

round() {
  prepare tessarin
  XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    measure "$1" tessarin "$tessarin" --no tiff-text --ocr=all -o "$scratch/out/tessarin" "$scratch/scan.pdf"
  prepare tesseract
  quiet_errors=1 measure "$1" tesseract bash -c \
    'for page in "$1"/page-*.png; do tesseract "$page" "$2/$(basename "$page" .png)" || exit 1; done' \
    _ "$scratch/pages" "$scratch/out/tesseract"
}

# Our text of every page against tesseract's: the share of tesseract's words
# that ours has too (both read the same pixels).
check_outputs() {
  python3 - "$scratch/out/tessarin/TIFF and TEXT" "$scratch/out/tesseract" "$pages" <<'PY'
import collections, glob, os, sys
ours, theirs, pages = sys.argv[1], sys.argv[2], int(sys.argv[3])
texts = sorted(glob.glob(os.path.join(ours, "File_1_scan_Page_*.txt")))
if len(texts) != pages:
    sys.exit("%d text pages, expected %d" % (len(texts), pages))
same = total = 0
for page in range(1, pages + 1):
    mine = open(os.path.join(ours, "File_1_scan_Page_%d.txt" % page), encoding="utf-8-sig").read().split()
    width = len(str(pages))
    other = open(os.path.join(theirs, "page-%0*d.txt" % (width, page)), encoding="utf-8").read().split()
    common = collections.Counter(mine) & collections.Counter(other)
    same += sum(common.values())
    total += len(other)
print("words in common with tesseract: %.2f %%" % (100.0 * same / total))
sys.exit(0 if same >= 0.98 * total else 1)
PY
}

report() {
  median_report "$1" <<'EOF2'
print("| command | median wall s | CPU s | peak RSS MiB |")
print("|---|---:|---:|---:|")
for key, command in (("tessarin", "`tessarin --no tiff-text --ocr=all`"),
                     ("tesseract", "`tesseract` page by page")):
    print("| %s | %.2f | %.2f | %.1f |" % (command, median(key, 0), median(key, 1), median(key, 2) / 1024))
print()
print("ratio wall %.2f (goal <= 1.1), CPU %.2f" % (median("tessarin", 0) / median("tesseract", 0),
                                                 median("tessarin", 1) / median("tesseract", 1)))
EOF2
}

main() {
  check_tools Release python3 pdftoppm img2pdf tesseract
  generate
  run_rounds "$scratch/results"
  local status=0
  check_outputs || status=1
  print_report "$scratch/results"
  return $status
}

main "$@"
