#!/usr/bin/env bash
# Times the merge of 500 five-page PDFs with bookmarks and internal links:
# `tessarin --no convert` on a portfolio holding them (extraction, reports,
# merge, page index, linearized save) against `qpdf --empty --pages` (plain
# and --linearize) and `pdfunite` on the same files, then checks where the
# pages, links and bookmarks of each output landed. See bench/README.md.
# No network; needs python3, qpdf and poppler-utils.
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-merge); the
#              generated input is kept there and reused
#   RUNS       timed runs per command, after one warm-up (default 3)
#   FILES, PAGES  input size (default 500 files of 5 pages)
#   BASELINE   a previous build of the program: its merged file and page
#              index must equal the new ones (objects compared after
#              `qpdf --qdf --static-id`, the file identifier left out)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench-merge}
files=${FILES:-500}
pages=${PAGES:-5}
source "$here/../lib.sh"

generate() {
  local stamp=$scratch/generated-$files-$pages-v1
  if [[ -e $stamp && -s $scratch/portfolio.pdf ]]; then
    echo "Reusing the input in $scratch"
    return
  fi
  echo "Generating $files PDFs of $pages pages and their portfolio in $scratch..."
  rm -rf "$scratch"
  mkdir -p "$scratch"
  python3 "$here/generate.py" "$scratch" "$files" "$pages"
  build_portfolio "$scratch/files.txt" "$scratch/portfolio.pdf" "$scratch/portfolio.args" "the portfolio"
  sed "s|^|$scratch/src/|" "$scratch/files.txt" > "$scratch/inputs.txt"
  stub_opener
  touch "$stamp"
}

run_tessarin() {  # results name command
  prepare "$2"
  PATH=$scratch/bin:$PATH XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    measure "$1" "$2" "$tessarin" --no "$3" -o "$scratch/out/$2" "$scratch/portfolio.pdf"
}

run_tool() {  # results name command...
  prepare "$2"
  local results=$1 name=$2
  shift 2
  measure "$results" "$name" "$@"
}

round() {
  local inputs
  mapfile -t inputs < "$scratch/inputs.txt"
  run_tessarin "$1" convert convert
  run_tool "$1" qpdf qpdf --empty --pages "${inputs[@]}" -- "$scratch/out/qpdf/merged.pdf"
  run_tool "$1" qpdf-linearize qpdf --linearize --empty --pages "${inputs[@]}" -- "$scratch/out/qpdf-linearize/merged.pdf"
  run_tool "$1" pdfunite pdfunite "${inputs[@]}" "$scratch/out/pdfunite/merged.pdf"
  run_tessarin "$1" tessarin-extract extract
}

check_outputs() {
  local status=0
  echo "tessarin (must be right):"
  python3 "$here/check.py" "$scratch/out/convert/Converted To PDF.pdf" "$files" "$pages" || status=1
  echo "for comparison (these tools do not carry bookmarks over):"
  local tool
  for tool in qpdf qpdf-linearize pdfunite; do
    printf '%s ' "$tool"
    python3 "$here/check.py" "$scratch/out/$tool/merged.pdf" "$files" "$pages" --no-outlines | cut -c1-150 || true
  done
  return $status
}

# The new program's merged file and page index against BASELINE's, run
# once more on the same portfolio.
compare_baseline() {
  [[ -n ${BASELINE:-} ]] || return 0
  [[ -x $BASELINE ]] || fail "no program at BASELINE=$BASELINE"
  local ours=$scratch/out/convert theirs=$scratch/out/baseline
  prepare baseline
  PATH=$scratch/bin:$PATH XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    "$BASELINE" --no convert -o "$theirs" "$scratch/portfolio.pdf" > /dev/null || {
    echo "the baseline program failed"
    return 1
  }
  local name status=0
  for name in ours theirs; do
    qpdf --qdf --static-id "${!name}/Converted To PDF.pdf" - | grep -av '^ */ID \[' > "$scratch/$name.qdf" ||
      fail "qpdf cannot read the $name merged file"
  done
  if ! cmp -s "$scratch/ours.qdf" "$scratch/theirs.qdf"; then
    echo "the merged file differs from the baseline's: diff $scratch/ours.qdf $scratch/theirs.qdf"
    status=1
  fi
  if ! cmp -s "$ours/Converted To PDF.pdf.DocPageIndex.txt" "$theirs/Converted To PDF.pdf.DocPageIndex.txt"; then
    echo "the page index differs from the baseline's"
    status=1
  fi
  ((status)) || echo "baseline: the merged file's objects and the page index are the same"
  return $status
}

report() {
  median_report "$1" <<'EOF'
rows = [("convert", "`tessarin --no convert` (extract + merge + linearized save)"),
        ("tessarin-extract", "`tessarin --no extract` (the same portfolio, no merge)"),
        ("qpdf", "`qpdf --empty --pages`"),
        ("qpdf-linearize", "`qpdf --linearize --empty --pages`"),
        ("pdfunite", "`pdfunite`")]
print("| command | median wall s | CPU s |")
print("|---|---:|---:|")
for name, label in rows:
    print("| %s | %.2f | %.2f |" % (label, median(name, 0), median(name, 1)))
print()
print("| ratio | wall | CPU |")
print("|---|---:|---:|")
for other in ("qpdf", "qpdf-linearize", "pdfunite"):
    print("| tessarin / %s | %.2f | %.2f |" % (other, median("convert", 0) / median(other, 0),
                                            median("convert", 1) / median(other, 1)))
merge_wall = median("convert", 0) - median("tessarin-extract", 0)
merge_cpu = median("convert", 1) - median("tessarin-extract", 1)
print("| (tessarin - extract) / qpdf-linearize | %.2f | %.2f |" % (merge_wall / median("qpdf-linearize", 0),
                                                                merge_cpu / median("qpdf-linearize", 1)))
EOF
}

main() {
  check_tools "Release RelWithDebInfo" python3 qpdf pdfunite pdftotext
  generate
  run_rounds "$scratch/results"
  local status=0
  check_outputs || status=1
  compare_baseline || status=1
  print_report "$scratch/results"
  return $status
}

main "$@"
