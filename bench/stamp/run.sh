#!/usr/bin/env bash
# Times stamping 1,000 pages (50 documents of 20 pages): `tessarin
# watermark` (file name and counter on every page) and `tessarin add-bates`
# (a number on every page from a control file) against `qpdf --overlay` of a
# prepared one-page stamp onto each document, one qpdf process a document.
# Then checks that every page of tessarin's outputs carries its stamp. See
# bench/README.md. No network; needs python3, qpdf and poppler-utils.
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-stamp); the
#              generated input is kept there and reused
#   RUNS       timed runs per command, after one warm-up (default 3)
#   FILES, PAGES  input size (default 50 files of 20 pages)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench-stamp}
files=${FILES:-50}
pages=${PAGES:-20}
source "$here/../lib.sh"

generate() {
  local stamp=$scratch/generated-$files-$pages-v1
  if [[ -e $stamp ]]; then
    echo "Reusing the input in $scratch"
    return
  fi
  echo "Generating $files PDFs of $pages pages in $scratch..."
  rm -rf "$scratch"
  mkdir -p "$scratch"
  python3 "$here/generate.py" "$scratch" "$files" "$pages"
  sed "s|^|$scratch/src/|" "$scratch/files.txt" > "$scratch/inputs.txt"
  stub_opener
  touch "$stamp"
}

run_tessarin() {  # results name arguments...
  local results=$1 name=$2
  shift 2
  prepare "$name" "$scratch/out/bates"
  mkdir -p "$scratch/out/bates"
  PATH=$scratch/bin:$PATH XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    measure "$results" "$name" "$tessarin" --yes "$@"
}

round() {
  local inputs
  mapfile -t inputs < "$scratch/inputs.txt"
  run_tessarin "$1" watermark watermark -o "$scratch/out/watermark" "${inputs[@]}"
  run_tessarin "$1" add-bates add-bates "$scratch/control.csv" --no-html-report
  prepare qpdf
  measure "$1" qpdf "$here/overlay.sh" "$scratch"
}

check_outputs() {
  python3 - "$scratch" "$files" "$pages" <<'PY'
import subprocess, sys
scratch, files, pages = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
bad = 0
for n in range(1, files + 1):
    name = "doc_%04d.pdf" % n
    for folder, expect in (("watermark", lambda p: "%s %06d" % (name, n)),
                           ("bates", lambda p: "ABC%06d" % ((n - 1) * pages + p))):
        text = subprocess.run(["pdftotext", "%s/out/%s/%s" % (scratch, folder, name), "-"],
                              capture_output=True, text=True).stdout.split("\f")
        for p in range(1, pages + 1):
            if expect(p) not in text[p - 1]:
                bad += 1
print("stamps missing: %d of %d" % (bad, 2 * files * pages))
sys.exit(1 if bad else 0)
PY
}

report() {
  median_report "$1" <<'EOF2'
rows = [("watermark", "`tessarin --yes watermark -o OUT` (all files in one run)"),
        ("add-bates", "`tessarin --yes add-bates control.csv --no-html-report`"),
        ("qpdf", "`qpdf IN --overlay stamp.pdf --repeat=1 -- OUT`, one process a file")]
print("| command | median wall s | CPU s | peak MiB |")
print("|---|---:|---:|---:|")
for name, label in rows:
    print("| %s | %.2f | %.2f | %.0f |" % (label, median(name, 0), median(name, 1), median(name, 2) / 1024))
print()
print("| ratio | wall | CPU |")
print("|---|---:|---:|")
for name in ("watermark", "add-bates"):
    print("| %s / qpdf | %.2f | %.2f |" % (name, median(name, 0) / median("qpdf", 0),
                                         median(name, 1) / median("qpdf", 1)))
EOF2
}

main() {
  check_tools "Release RelWithDebInfo" python3 qpdf pdftotext
  generate
  run_rounds "$scratch/results"
  local status=0
  check_outputs || status=1
  print_report "$scratch/results"
  return $status
}

main "$@"
