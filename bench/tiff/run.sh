#!/usr/bin/env bash
# Times `tessarin --no tiff-text` on a 300-page text PDF and a 100-page
# scanned-image PDF against Ghostscript's G4 TIFF device plus pdftotext on
# the same files. See bench/README.md. No network; needs python3,
# Ghostscript (`gs`), poppler-utils and libtiff-tools.
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-tiff); the
#              generated inputs are kept there and reused
#   RUNS       timed runs per command, after one warm-up (default 3)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench-tiff}
missing_hint=" (gs: apt-get install ghostscript)"
source "$here/../lib.sh"

generate() {
  if [[ -s $scratch/text.pdf && -s $scratch/scan.pdf && -e $scratch/generated-v1 ]]; then
    echo "Reusing the inputs in $scratch"
    return
  fi
  echo "Generating text.pdf and scan.pdf in $scratch..."
  rm -rf "$scratch"
  mkdir -p "$scratch"
  python3 "$here/generate.py" "$scratch"
  touch "$scratch/generated-v1"
}

run_tessarin() {  # results input
  prepare "tessarin-$2"
  XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    measure "$1" "tessarin-$2" "$tessarin" --no tiff-text -o "$scratch/out/tessarin-$2" "$scratch/$2.pdf"
}

# One TIFF a page, then the text of all pages in one pdftotext call (one call
# a page would cost it 300 start-ups).
run_reference() {  # results input
  prepare "reference-$2"
  measure "$1" "reference-$2" bash -c \
    'gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiffg4 -r300 -o "$2/page_%d.tif" "$1" && pdftotext "$1" "$2/text.txt"' \
    _ "$scratch/$2.pdf" "$scratch/out/reference-$2"
}

round() {
  local input
  for input in text scan; do
    run_tessarin "$1" "$input"
    run_reference "$1" "$input"
  done
}

check_outputs() {
  local input tiffs folder
  for input in text scan; do
    folder="$scratch/out/tessarin-$input/TIFF and TEXT"
    tiffs=$(find "$folder" -name 'File_1_*.tif' | wc -l)
    echo "$input: $tiffs TIFF pages, $(find "$folder" -name 'File_1_*.txt' | wc -l) text pages"
    tiffinfo "$folder/File_1_${input}_Page_1.tif" | grep -E 'Compression Scheme|Resolution|Bits/Sample' | sed 's/^/  /'
  done
}

report() {
  median_report "$1" <<'EOF'
print("| input | tessarin wall s | CPU s | gs + pdftotext wall s | CPU s | ratio (wall) | ratio (CPU) |")
print("|---|---:|---:|---:|---:|---:|---:|")
for input in ("text", "scan"):
    tw, tc = median("tessarin-" + input, 0), median("tessarin-" + input, 1)
    rw, rc = median("reference-" + input, 0), median("reference-" + input, 1)
    print("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |" % (input, tw, tc, rw, rc, tw / rw, tc / rc))
EOF
}

main() {
  check_tools Release python3 gs pdftotext tiffinfo
  generate
  run_rounds "$scratch/results"
  check_outputs
  print_report "$scratch/results"
}

main "$@"
