#!/usr/bin/env bash
# Times `tessarin --no extract` on a 2,000-file, 1 GiB portfolio against
# `pdfdetach -saveall` and against copying and hashing the same bytes.
# See bench/README.md. No network; needs python3, qpdf and poppler-utils.
#
# Environment (all optional):
#   TESSARIN        the program (default: build-release/tessarin in the tree)
#   BENCH_DIR       scratch folder (default /tmp/tessarin-bench); the
#                   generated input is kept there and reused
#   RUNS            timed runs per command, after one warm-up (default 3)
#   FILES, BYTES    size of the portfolio (default 2000 files, 1 GiB)
#   BASELINE        an earlier build of the program, timed in the same rounds
#                   as "before" (optional; its outputs are checked too)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench}
files=${FILES:-2000}
bytes=${BYTES:-1073741824}
measure=(python3 "$here/measure.py")
source "$here/../lib.sh"

# A portfolio of the manifest's first COUNT files.
build_first() {  # count output
  build_portfolio <(head -n "$1" "$scratch/manifest.tsv" | cut -f1) "$scratch/$2.tmp" "$scratch/${2%.pdf}.args" "$2"
  mv "$scratch/$2.tmp" "$scratch/$2"
}

generate() {
  local stamp=$scratch/generated-$files-$bytes-v1
  if [[ -e $stamp && -s $scratch/portfolio.pdf && -s $scratch/portfolio-half.pdf ]]; then
    echo "Reusing the input in $scratch"
    return
  fi
  echo "Generating $files files ($bytes bytes) and two portfolios in $scratch..."
  rm -rf "$scratch"
  mkdir -p "$scratch"
  python3 "$here/generate.py" "$scratch" "$files" "$bytes"
  build_first "$files" portfolio.pdf &
  local full=$!
  build_first $((files / 2)) portfolio-half.pdf
  wait "$full"
  touch "$stamp"
}

run_tessarin() {  # results name portfolio [program]
  prepare "$2"
  XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    "${measure[@]}" run "$1" "$2" -- "${4:-$tessarin}" --no extract -o "$scratch/out/$2" "$scratch/$3"
}

run_pdfdetach() {
  prepare "$2"
  "${measure[@]}" run "$1" "$2" -- pdfdetach -saveall -o "$scratch/out/$2" "$scratch/$3"
}

run_limit() {
  prepare "$2"
  "${measure[@]}" run "$1" "$2" -- bash -c \
    'cp -- "$1"/* "$2"/ && cd "$2" && md5sum -- * > "$3"' _ "$scratch/src" "$scratch/out/$2" "$scratch/limit.md5"
}

# Not a goal: shows what inflating the portfolio's streams once adds to the limit.
run_floor() {
  prepare "$2"
  "${measure[@]}" run "$1" "$2" -- python3 "$here/measure.py" floor "$scratch/$3" "$scratch/out/$2"
}

round() {
  run_tessarin "$1" tessarin portfolio.pdf
  [[ -z ${BASELINE:-} ]] || run_tessarin "$1" before portfolio.pdf "$BASELINE"
  run_pdfdetach "$1" pdfdetach portfolio.pdf
  run_limit "$1" limit
  run_floor "$1" floor portfolio.pdf
  run_tessarin "$1" tessarin-half portfolio-half.pdf
  run_pdfdetach "$1" pdfdetach-half portfolio-half.pdf
}

# measure.py's report prints the load next to the inputs.
save_load() { load_average > "$2/load-$1"; }  # before|after results

main() {
  check_tools Release python3 qpdf pdfdetach cp md5sum
  [[ -z ${BASELINE:-} || -x $BASELINE ]] || fail "no program at BASELINE=$BASELINE"
  generate
  local results=$scratch/results
  run_rounds "$results" save_load
  echo "Checking the last outputs against the sources..."
  local status=0
  "${measure[@]}" verify "$scratch/manifest.tsv" "$scratch/out/tessarin" || status=1
  "${measure[@]}" verify "$scratch/manifest.tsv" "$scratch/out/pdfdetach" || status=1
  [[ -z ${BASELINE:-} ]] || "${measure[@]}" verify "$scratch/manifest.tsv" "$scratch/out/before" || status=1
  echo
  "${measure[@]}" report "$results" "$scratch" | tee "$scratch/results.md"
  return $status
}

main "$@"
