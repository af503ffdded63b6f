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
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tree=$(cd "$here/../.." && pwd)
tessarin=${TESSARIN:-$tree/build-release/tessarin}
scratch=${BENCH_DIR:-/tmp/tessarin-bench-merge}
runs=${RUNS:-3}
files=${FILES:-500}
pages=${PAGES:-5}

fail() { echo "run.sh: $*" >&2; exit 1; }

check_tools() {
  [[ -x $tessarin ]] || fail "no program at $tessarin; build it with
  cmake -S $tree -B $tree/build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
  cmake --build $tree/build-release -j2 --target tessarin tessarin_module tessarin_resources
or set TESSARIN."
  local cache type
  cache=$(dirname "$tessarin")/CMakeCache.txt
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$cache" 2>/dev/null || true)
  [[ $type == Release || $type == RelWithDebInfo ]] ||
    echo "run.sh: warning: $tessarin is a '${type:-unknown}' build, not Release" >&2
  local tool
  for tool in python3 qpdf pdfunite pdftotext; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
  done
}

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
  # One qpdf call: qpdf rewrites the whole file on every call.
  {
    echo "$scratch/base.pdf"
    while IFS= read -r name; do
      printf -- '--add-attachment\n%s\n--key=%s\n--\n' "$scratch/src/$name" "$name"
    done < "$scratch/files.txt"
    echo "$scratch/portfolio.pdf"
  } > "$scratch/portfolio.args"
  # Exit status 3 means qpdf succeeded with warnings.
  qpdf "@$scratch/portfolio.args" || [[ $? -eq 3 ]] || fail "qpdf could not build the portfolio"
  sed "s|^|$scratch/src/|" "$scratch/files.txt" > "$scratch/inputs.txt"
  # The convert command offers the merged file to the desktop's opener.
  mkdir -p "$scratch/bin"
  printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/xdg-open"
  chmod +x "$scratch/bin/xdg-open"
  touch "$stamp"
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
  run_tessarin "$1" tessarin convert
  run_tool "$1" qpdf qpdf --empty --pages "${inputs[@]}" -- "$scratch/out/qpdf/merged.pdf"
  run_tool "$1" qpdf-linearize qpdf --linearize --empty --pages "${inputs[@]}" -- "$scratch/out/qpdf-linearize/merged.pdf"
  run_tool "$1" pdfunite pdfunite "${inputs[@]}" "$scratch/out/pdfunite/merged.pdf"
  run_tessarin "$1" tessarin-extract extract
}

check_outputs() {
  local status=0
  echo "tessarin (must be right):"
  python3 "$here/check.py" "$scratch/out/tessarin/Converted To PDF.pdf" "$files" "$pages" || status=1
  echo "for comparison (these tools do not carry bookmarks over):"
  local tool
  for tool in qpdf qpdf-linearize pdfunite; do
    printf '%s ' "$tool"
    python3 "$here/check.py" "$scratch/out/$tool/merged.pdf" "$files" "$pages" --no-outlines | cut -c1-150 || true
  done
  return $status
}

report() {
  python3 - "$1" <<'EOF'
import statistics, sys
results = sys.argv[1]
def median(name, column):
    with open("%s/%s" % (results, name)) as f:
        return statistics.median(float(line.split()[column]) for line in f if line.strip())
rows = [("tessarin", "`tessarin --no convert` (extract + merge + linearized save)"),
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
    print("| tessarin / %s | %.2f | %.2f |" % (other, median("tessarin", 0) / median(other, 0),
                                            median("tessarin", 1) / median(other, 1)))
merge_wall = median("tessarin", 0) - median("tessarin-extract", 0)
merge_cpu = median("tessarin", 1) - median("tessarin-extract", 1)
print("| (tessarin - extract) / qpdf-linearize | %.2f | %.2f |" % (merge_wall / median("qpdf-linearize", 0),
                                                                merge_cpu / median("qpdf-linearize", 1)))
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
  local status=0
  check_outputs || status=1
  echo
  report "$results" | tee "$scratch/results.md"
  return $status
}

main "$@"
