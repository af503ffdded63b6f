#!/usr/bin/env bash
# Times converting 50 small office files (.docx, .rtf, .odt, .xlsx) to PDF:
# `tessarin --no convert` on a portfolio holding them (the host converts
# them in one LibreOffice run, then merges) against one
# `soffice --headless --convert-to pdf` call for all the files (the goal:
# tessarin no slower) and one call per file, each with a fresh profile as
# tessarin's. Every command must make a PDF of every file, with as many
# pages in all as tessarin's merged PDF, or the exit status is 1. See
# bench/README.md. No network; needs python3, qpdf and LibreOffice (soffice).
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-office)
#   RUNS       timed runs per command, after one warm-up (default 3)
#   FILES      number of office files (default 50)
#   PER_FILE   0 leaves out the one-call-a-file command (a minute a round)
#   BASELINE   an earlier build of the program, timed and checked in the
#              same rounds (row "before") for a before/after comparison
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench-office}
files=${FILES:-50}
per_file=${PER_FILE:-1}
before=${BASELINE:-}
# soffice is chatty on its error output.
quiet_errors=1
source "$here/../lib.sh"

generate() {
  local stamp=$scratch/generated-$files-v1
  if [[ -e $stamp && -s $scratch/portfolio.pdf ]]; then
    echo "Reusing the input in $scratch"
    return
  fi
  echo "Generating $files office files and their portfolio in $scratch..."
  rm -rf "$scratch"
  mkdir -p "$scratch"
  python3 "$here/generate.py" "$scratch" "$files"
  build_portfolio "$scratch/files.txt" "$scratch/portfolio.pdf" "$scratch/portfolio.args" "the portfolio"
  stub_opener
  touch "$stamp"
}

run_tessarin() {  # results [program name]
  local program=${2:-$tessarin} name=${3:-tessarin}
  prepare "$name" "$scratch/profile"
  PATH=$scratch/bin:$PATH XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    measure "$1" "$name" "$program" --no convert -o "$scratch/out/$name" "$scratch/portfolio.pdf"
}

# What a user would script: one call a file, sharing one throw-away profile
# (made by the first call).
run_soffice() {
  prepare soffice "$scratch/profile"
  measure "$1" soffice bash -c '
    while IFS= read -r name; do
      soffice "-env:UserInstallation=file://$1/profile" --headless --convert-to pdf --outdir "$1/out/soffice" \
        "$1/src/$name" || exit 1
    done < "$1/files.txt"' _ "$scratch"
}

# The peer: every file in one call, with a profile of its own made by that
# call, as tessarin makes its own.
run_soffice_once() {
  prepare soffice-once "$scratch/profile"
  measure "$1" soffice-once bash -c '
    files=()
    while IFS= read -r name; do files+=("$1/src/$name"); done < "$1/files.txt"
    soffice "-env:UserInstallation=file://$1/profile" --headless --convert-to pdf --outdir "$1/out/soffice-once" \
      "${files[@]}"' _ "$scratch"
}

round() {
  run_tessarin "$1"
  if [[ -n $before ]]; then run_tessarin "$1" "$before" before; fi
  run_soffice_once "$1"
  if [[ $per_file != 0 ]]; then run_soffice "$1"; fi
}

check_outputs() {
  local made merged pages pdf peer status=0
  merged=$(qpdf --show-npages "$scratch/out/tessarin/Converted To PDF.pdf")
  if [[ -n $before ]]; then
    pages=$(qpdf --show-npages "$scratch/out/before/Converted To PDF.pdf")
    echo "before: merged PDF of $pages pages"
    [[ $pages -eq $merged ]] || status=1
  fi
  for peer in soffice-once $([[ $per_file != 0 ]] && echo soffice); do
    made=$(find "$scratch/out/$peer" -name '*.pdf' | wc -l)
    pages=0
    for pdf in "$scratch/out/$peer"/*.pdf; do pages=$((pages + $(qpdf --show-npages "$pdf"))); done
    echo "$peer: $made of $files PDFs, $pages pages; tessarin: merged PDF of $merged pages"
    [[ $made -eq $files && $merged -eq $pages ]] || status=1
  done
  return $status
}

report() {
  median_report "$1" <<'EOF'
import os
print("| command | median wall s | CPU s |")
print("|---|---:|---:|")
per_file = os.path.exists(results + "/soffice")
before = os.path.exists(results + "/before")
print("| `tessarin --no convert` (convert in one run, merge, save) | %.2f | %.2f |" % (median("tessarin", 0), median("tessarin", 1)))
if before:
    print("| the same, earlier build (BASELINE) | %.2f | %.2f |" % (median("before", 0), median("before", 1)))
print("| `soffice --headless --convert-to pdf`, one call for all files | %.2f | %.2f |" % (median("soffice-once", 0), median("soffice-once", 1)))
if per_file:
    print("| `soffice --headless --convert-to pdf`, one call a file | %.2f | %.2f |" % (median("soffice", 0), median("soffice", 1)))
print()
print("| ratio | wall | CPU | goal |")
print("|---|---:|---:|---:|")
print("| tessarin / soffice, one call | %.2f | %.2f | <= 1.00 |" % (median("tessarin", 0) / median("soffice-once", 0),
                                                          median("tessarin", 1) / median("soffice-once", 1)))
if before:
    print("| before / soffice, one call | %.2f | %.2f | |" % (median("before", 0) / median("soffice-once", 0),
                                                       median("before", 1) / median("soffice-once", 1)))
if per_file:
    print("| tessarin / soffice per file | %.2f | %.2f | <= 0.30 |" % (median("tessarin", 0) / median("soffice", 0),
                                                             median("tessarin", 1) / median("soffice", 1)))
EOF
}

main() {
  check_tools "" python3 qpdf soffice
  generate
  run_rounds "$scratch/results"
  local status=0
  check_outputs || status=1
  print_report "$scratch/results"
  return $status
}

main "$@"
