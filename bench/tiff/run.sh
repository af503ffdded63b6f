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
tree=$(cd "$here/../.." && pwd)
tessarin=${TESSARIN:-$tree/build-release/tessarin}
scratch=${BENCH_DIR:-/tmp/tessarin-bench-tiff}
runs=${RUNS:-3}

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
  for tool in python3 gs pdftotext tiffinfo; do
    command -v "$tool" >/dev/null || fail "$tool is missing (gs: apt-get install ghostscript)"
  done
}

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

# Runs a command and appends "wall_s cpu_s" (CPU: user + system of the
# command and its children) to RESULTS/NAME.
measure() {  # results name command...
  local results=$1 name=$2
  shift 2
  python3 - "$results/$name" "$@" <<'EOF'
import resource, subprocess, sys, time
start = time.perf_counter()
subprocess.run(sys.argv[2:], check=True, stdout=subprocess.DEVNULL)
wall = time.perf_counter() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
with open(sys.argv[1], "a") as out:
    out.write("%.3f %.3f\n" % (wall, usage.ru_utime + usage.ru_stime))
EOF
}

prepare() {
  rm -rf "$scratch/out/$1" "$scratch/xdg"
  mkdir -p "$scratch/out/$1" "$scratch/xdg/config" "$scratch/xdg/data"
  sync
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
  python3 - "$1" <<'EOF'
import statistics, sys
results = sys.argv[1]
def median(name, column):
    with open("%s/%s" % (results, name)) as f:
        return statistics.median(float(line.split()[column]) for line in f if line.strip())
print("| input | tessarin wall s | CPU s | gs + pdftotext wall s | CPU s | ratio (wall) | ratio (CPU) |")
print("|---|---:|---:|---:|---:|---:|---:|")
for input in ("text", "scan"):
    tw, tc = median("tessarin-" + input, 0), median("tessarin-" + input, 1)
    rw, rc = median("reference-" + input, 0), median("reference-" + input, 1)
    print("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |" % (input, tw, tc, rw, rc, tw / rw, tc / rc))
EOF
}

main() {
  check_tools
  generate
  local results=$scratch/results
  rm -rf "$results" "$results-warmup"
  mkdir -p "$results" "$results-warmup"
  echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "Warm-up round..."
  round "$results-warmup"
  local i
  for ((i = 1; i <= runs; ++i)); do
    echo "Timed round $i of $runs..."
    round "$results"
  done
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  check_outputs
  echo
  report "$results" | tee "$scratch/results.md"
}

main "$@"
