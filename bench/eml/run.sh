#!/usr/bin/env bash
# Times building one portfolio from 500 EML messages (`tessarin --yes
# eml-portfolio`) against `mutool convert` of the same 500 bodies, one
# process a file. See bench/README.md. No network; needs python3, qpdf and
# mupdf-tools (mutool).
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-eml)
#   RUNS       timed runs per command, after one warm-up (default 3)
#   FILES      number of messages (default 500)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench-eml}
files=${FILES:-500}
source "$here/../lib.sh"

generate() {
  local stamp=$scratch/generated-$files-v1
  if [[ -e $stamp ]]; then
    echo "Reusing the input in $scratch"
    return
  fi
  echo "Generating $files messages in $scratch..."
  rm -rf "$scratch"
  mkdir -p "$scratch"
  python3 "$here/generate.py" "$scratch" "$files"
  stub_opener
  touch "$stamp"
}

run_tessarin() {
  prepare tessarin
  PATH=$scratch/bin:$PATH XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    measure "$1" tessarin "$tessarin" --yes --quiet eml-portfolio -o "$scratch/out/tessarin/P.pdf" "$scratch/eml"
}

# What a user would script: one call a body.
run_mutool() {
  prepare mutool
  measure "$1" mutool bash -c '
    for body in "$1"/bodies/*.html; do
      mutool convert -o "$1/out/mutool/$(basename "$body" .html).pdf" "$body" || exit 1
    done' _ "$scratch"
}

round() {
  run_tessarin "$1"
  run_mutool "$1"
}

check_outputs() {
  local made items
  made=$(find "$scratch/out/mutool" -name '*.pdf' | wc -l)
  items=$(qpdf --list-attachments "$scratch/out/tessarin/P.pdf" | grep -c ' -> ')
  echo "mutool: $made of $files PDFs; tessarin: portfolio of $items items"
  [[ $made -eq $files && $items -eq $files ]]
}

report() {
  median_report "$1" <<'PY'
print("| command | median wall s | CPU s |")
print("|---|---:|---:|")
print("| `tessarin --yes eml-portfolio` (parse, convert, embed attachments, one portfolio) | %.2f | %.2f |" % (median("tessarin", 0), median("tessarin", 1)))
print("| `mutool convert`, one call a body | %.2f | %.2f |" % (median("mutool", 0), median("mutool", 1)))
print()
print("| ratio | wall | CPU |")
print("|---|---:|---:|")
print("| tessarin / mutool per file | %.2f | %.2f |" % (median("tessarin", 0) / median("mutool", 0),
                                                 median("tessarin", 1) / median("mutool", 1)))
PY
}

main() {
  check_tools "Release RelWithDebInfo" python3 qpdf mutool
  generate
  run_rounds "$scratch/results"
  local status=0
  check_outputs || status=1
  print_report "$scratch/results"
  return $status
}

main "$@"
