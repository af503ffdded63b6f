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
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tree=$(cd "$here/../.." && pwd)
tessarin=${TESSARIN:-$tree/build-release/tessarin}
scratch=${BENCH_DIR:-/tmp/tessarin-bench}
runs=${RUNS:-3}
files=${FILES:-2000}
bytes=${BYTES:-1073741824}
measure=(python3 "$here/measure.py")

fail() { echo "run.sh: $*" >&2; exit 1; }

check_tools() {
  [[ -x $tessarin ]] || fail "no program at $tessarin; build it with
  cmake -S $tree -B $tree/build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
  cmake --build $tree/build-release -j2 --target tessarin tessarin_module tessarin_resources
or set TESSARIN."
  local cache type
  cache=$(dirname "$tessarin")/CMakeCache.txt
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$cache" 2>/dev/null || true)
  [[ $type == Release ]] || echo "run.sh: warning: $tessarin is a '${type:-unknown}' build, not Release" >&2
  local tool
  for tool in python3 qpdf pdfdetach cp md5sum; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
  done
}

# One qpdf call per portfolio: qpdf rewrites the whole file on every call.
build_portfolio() {
  local count=$1 output=$2 args=$scratch/${2%.pdf}.args
  {
    echo "$scratch/base.pdf"
    head -n "$count" "$scratch/manifest.tsv" | cut -f1 | while IFS= read -r name; do
      printf -- '--add-attachment\n%s\n--key=%s\n--\n' "$scratch/src/$name" "$name"
    done
    echo "$scratch/$output.tmp"
  } > "$args"
  # Exit status 3 means qpdf succeeded with warnings.
  qpdf "@$args" || [[ $? -eq 3 ]] || fail "qpdf could not build $output"
  mv "$scratch/$output.tmp" "$scratch/$output"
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
  build_portfolio "$files" portfolio.pdf &
  local full=$!
  build_portfolio $((files / 2)) portfolio-half.pdf
  wait "$full"
  touch "$stamp"
}

# Every run starts from an empty output folder, fresh settings, and no dirty
# pages left by the previous run, so all commands see the same cache state.
prepare() {
  rm -rf "$scratch/out/$1" "$scratch/xdg"
  mkdir -p "$scratch/out/$1" "$scratch/xdg/config" "$scratch/xdg/data"
  sync
}

run_tessarin() {  # results name portfolio
  prepare "$2"
  XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    "${measure[@]}" run "$1" "$2" -- "$tessarin" --no extract -o "$scratch/out/$2" "$scratch/$3"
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
  run_pdfdetach "$1" pdfdetach portfolio.pdf
  run_limit "$1" limit
  run_floor "$1" floor portfolio.pdf
  run_tessarin "$1" tessarin-half portfolio-half.pdf
  run_pdfdetach "$1" pdfdetach-half portfolio-half.pdf
}

main() {
  check_tools
  generate
  local results=$scratch/results
  rm -rf "$results" "$results-warmup"
  mkdir -p "$results" "$results-warmup"
  cut -d' ' -f1-3 /proc/loadavg > "$results/load-before"
  echo "Warm-up round..."
  round "$results-warmup"
  local i
  for ((i = 1; i <= runs; ++i)); do
    echo "Timed round $i of $runs..."
    round "$results"
  done
  cut -d' ' -f1-3 /proc/loadavg > "$results/load-after"
  echo "Checking the last outputs against the sources..."
  local status=0
  "${measure[@]}" verify "$scratch/manifest.tsv" "$scratch/out/tessarin" || status=1
  "${measure[@]}" verify "$scratch/manifest.tsv" "$scratch/out/pdfdetach" || status=1
  echo
  "${measure[@]}" report "$results" "$scratch" | tee "$scratch/results.md"
  return $status
}

main "$@"
