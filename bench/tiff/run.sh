#!/usr/bin/env bash
# Times `tessarin --no tiff-text` on a 300-page text PDF, the same pages
# as 300 one-page PDFs in one export, and a 100-page scanned-image PDF against Ghostscript's G4 TIFF device plus pdftotext, and
# against MuPDF alone (`mutool draw` to 1-bit images, then to text), on the
# same files. See bench/README.md. No network; needs python3, Ghostscript
# (`gs`), poppler-utils, mupdf-tools and libtiff-tools.
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BASELINE   an earlier build of the program whose pages must come out the
#              same (default: none): timed in the same rounds, and every TIFF's pixels
#              (tiffcmp) and every text file (cmp) of its last run compared
#              with the program's; any difference makes the exit status 1
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-tiff); the
#              generated inputs are kept there and reused
#   RUNS       timed runs per command, after one warm-up (default 3)
# The one-page PDFs ("pages") are timed against the tools on text.pdf: the
# same pages and text, without a start-up a file for them.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench-tiff}
missing_hint=" (gs: apt-get install ghostscript; mutool: apt-get install mupdf-tools)"
source "$here/../lib.sh"
baseline=${BASELINE:-}

generate() {
  if [[ -s $scratch/text.pdf && -s $scratch/scan.pdf && -e $scratch/generated-v1 ]]; then
    echo "Reusing the inputs in $scratch"
  else
    echo "Generating text.pdf and scan.pdf in $scratch..."
    rm -rf "$scratch"
    mkdir -p "$scratch"
    python3 "$here/generate.py" "$scratch"
    touch "$scratch/generated-v1"
  fi
  if [[ ! -e $scratch/pages/done ]]; then
    rm -rf "$scratch/pages"
    mkdir -p "$scratch/pages"
    qpdf --split-pages "$scratch/text.pdf" "$scratch/pages/page-%d.pdf"
    touch "$scratch/pages/done"
  fi
}

# The input's files: text.pdf, scan.pdf, or the 300 one-page PDFs.
inputs_of() {  # input
  if [[ $1 == pages ]]; then
    printf '%s\n' "$scratch"/pages/page-*.pdf
  else
    echo "$scratch/$1.pdf"
  fi
}

run_tessarin() {  # results input [name program]
  local name=${3:-tessarin} program=${4:-$tessarin}
  local files
  mapfile -t files < <(inputs_of "$2")
  prepare "$name-$2"
  XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    measure "$1" "$name-$2" "$program" --no tiff-text -o "$scratch/out/$name-$2" "${files[@]}"
}

# One TIFF a page, then the text of all pages in one pdftotext call (one call
# a page would cost it 300 start-ups).
run_reference() {  # results input
  prepare "reference-$2"
  measure "$1" "reference-$2" bash -c \
    'gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiffg4 -r300 -o "$2/page_%d.tif" "$1" && pdftotext "$1" "$2/text.txt"' \
    _ "$scratch/$2.pdf" "$scratch/out/reference-$2"
}

# The renderer alone: one 1-bit image a page, then the text of all pages.
run_mupdf() {  # results input
  prepare "mupdf-$2"
  quiet_errors=1 measure "$1" "mupdf-$2" bash -c \
    'mutool draw -q -r 300 -c mono -o "$2/page_%d.pbm" "$1" && mutool draw -q -F txt -o "$2/text.txt" "$1"' \
    _ "$scratch/$2.pdf" "$scratch/out/mupdf-$2"
}

round() {
  local input
  for input in text pages scan; do
    run_tessarin "$1" "$input"
    if [[ -x $baseline ]]; then run_tessarin "$1" "$input" baseline "$baseline"; fi
    [[ $input == pages ]] && continue
    run_reference "$1" "$input"
    run_mupdf "$1" "$input"
  done
}

# Every page of the last timed runs, the program's against the baseline's:
# TIFF pixels and text bytes. Returns 1 on a missing page or a difference.
compare_with_baseline() {  # input
  local ours="$scratch/out/tessarin-$1/TIFF and TEXT" theirs="$scratch/out/baseline-$1/TIFF and TEXT"
  local page base differ=0 pages=0
  for page in "$theirs"/File_*.tif; do
    base=$(basename "$page" .tif)
    pages=$((pages + 1))
    if ! tiffcmp "$page" "$ours/$base.tif" >/dev/null 2>&1; then
      echo "  $base.tif: pixels differ" >&2
      differ=1
    fi
    if ! cmp -s "$theirs/$base.txt" "$ours/$base.txt"; then
      echo "  $base.txt: text differs" >&2
      differ=1
    fi
  done
  [[ $(find "$ours" -name 'File_*.tif' | wc -l) -eq $pages ]] || { echo "  page counts differ" >&2; differ=1; }
  # The load files and the report too, the output folder's name aside.
  local file
  for file in ConversionReport.txt OpticonLoadFile.log SummationLoadFile.dii; do
    if ! cmp -s <(sed "s|/baseline-$1/|/OUT/|g" "$theirs/$file") <(sed "s|/tessarin-$1/|/OUT/|g" "$ours/$file"); then
      echo "  $file differs" >&2
      differ=1
    fi
  done
  echo "$1: $pages pages compared with $baseline: $([[ $differ == 0 ]] && echo same || echo DIFFERENT)"
  return $differ
}

check_outputs() {
  local input tiffs folder status=0
  for input in text pages scan; do
    folder="$scratch/out/tessarin-$input/TIFF and TEXT"
    tiffs=$(find "$folder" -name 'File_*.tif' | wc -l)
    echo "$input: $tiffs TIFF pages, $(find "$folder" -name 'File_*_Page_*.txt' | wc -l) text pages"
    tiffinfo "$(find "$folder" -name 'File_1_*_Page_1.tif' | head -1)" |
      grep -E 'Compression Scheme|Resolution|Bits/Sample' | sed 's/^/  /'
    if [[ -x $baseline ]]; then
      compare_with_baseline "$input" || status=1
    else
      echo "$input: no baseline program at $baseline (set BASELINE): pages not compared"
    fi
  done
  return $status
}

report() {
  median_report "$1" <<'EOF'
import os
print("| input | command | median wall s | CPU s | peak RSS MiB |")
print("|---|---|---:|---:|---:|")
names = (("tessarin", "`tessarin --no tiff-text`"), ("baseline", "the same, baseline build"),
         ("reference", "`gs -sDEVICE=tiffg4 -r300` + `pdftotext`"),
         ("mupdf", "`mutool draw -r 300 -c mono` + `mutool draw -F txt`"))
for input in ("text", "pages", "scan"):
    for name, command in names:
        if not os.path.exists("%s/%s-%s" % (results, name, input)):
            continue
        key = name + "-" + input
        print("| %s | %s | %.2f | %.2f | %.1f |" % (input, command, median(key, 0), median(key, 1),
                                                 median(key, 2) / 1024))
print()
print("| input | ratio to | wall | CPU | goal |")
print("|---|---|---:|---:|---|")
goals = {"reference": {"text": "<= 0.5 wall", "pages": "<= 0.5 wall", "scan": "<= 0.7 wall"},
         "mupdf": {"text": "<= 1.2 CPU", "pages": "<= 1.2 CPU", "scan": "<= 1.2 CPU"}}
for input in ("text", "pages", "scan"):
    tw, tc = median("tessarin-" + input, 0), median("tessarin-" + input, 1)
    for name in ("baseline", "reference", "mupdf"):
        # The one-page PDFs hold text.pdf's pages: the tools ran on that.
        against = name + "-" + ("text" if input == "pages" and name != "baseline" else input)
        if not os.path.exists("%s/%s" % (results, against)):
            continue
        w, c = median(against, 0), median(against, 1)
        print("| %s | %s | %.2f | %.2f | %s |" % (input, name, tw / w, tc / c, goals.get(name, {}).get(input, "")))
EOF
}

main() {
  check_tools Release python3 gs pdftotext mutool tiffinfo tiffcmp qpdf
  generate
  run_rounds "$scratch/results"
  local status=0
  check_outputs || status=1
  print_report "$scratch/results"
  return $status
}

main "$@"
