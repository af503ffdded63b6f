# shellcheck shell=bash disable=SC2154
# Shared by the benchmarks' run.sh files: each sets `here` (its own folder)
# and `scratch` (its BENCH_DIR default), then sources this file.
#
# Environment: TESSARIN (the program, default build-release/tessarin in the
# tree), RUNS (timed rounds after one warm-up, default 3).

tree=$(cd "$here/../.." && pwd)
tessarin=${TESSARIN:-$tree/build-release/tessarin}
runs=${RUNS:-3}

fail() { echo "run.sh: $*" >&2; exit 1; }

# Fails without the program or one of the tools; warns when the program's
# build is none of the optimized build types given (none given: no check),
# since a debug build's times say nothing. missing_hint is added to the
# message about a missing tool.
check_tools() {  # "build types" tool...
  local builds=$1
  shift
  [[ -x $tessarin ]] || fail "no program at $tessarin; build it with
  cmake -S $tree -B $tree/build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
  cmake --build $tree/build-release -j2 --target tessarin tessarin_module tessarin_resources
or set TESSARIN."
  if [[ -n $builds ]]; then
    local cache type
    cache=$(dirname "$tessarin")/CMakeCache.txt
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$cache" 2>/dev/null || true)
    [[ " $builds " == *" ${type:-unknown} "* ]] ||
      echo "run.sh: warning: $tessarin is a '${type:-unknown}' build, not Release" >&2
  fi
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing${missing_hint:-}"
  done
}

# Adds the files listed in NAMES (one name a line, in SCRATCH/src) to
# SCRATCH/base.pdf in one qpdf call: qpdf rewrites the whole file on every
# call. WHAT names the result in the error message.
build_portfolio() {  # names output args-file what
  {
    echo "$scratch/base.pdf"
    while IFS= read -r name; do
      printf -- '--add-attachment\n%s\n--key=%s\n--\n' "$scratch/src/$name" "$name"
    done < "$1"
    echo "$2"
  } > "$3"
  # Exit status 3 means qpdf succeeded with warnings.
  qpdf "@$3" || [[ $? -eq 3 ]] || fail "qpdf could not build $4"
}

# The convert command offers the merged file to the desktop's opener; runs
# with SCRATCH/bin first on PATH get one that does nothing.
stub_opener() {
  mkdir -p "$scratch/bin"
  printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/xdg-open"
  chmod +x "$scratch/bin/xdg-open"
}

# Runs a command and appends "wall_s cpu_s peak_kib" (CPU: user + system
# of the command and its children; peak: the largest resident set of any
# of them) to RESULTS/NAME. The command's output is dropped, and its error
# output too when quiet_errors=1.
measure() {  # results name command...
  local results=$1 name=$2
  shift 2
  python3 - "$results/$name" "${quiet_errors:-0}" "$@" <<'PY'
import resource, subprocess, sys, time
start = time.perf_counter()
subprocess.run(sys.argv[3:], check=True, stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL if sys.argv[2] == "1" else None)
wall = time.perf_counter() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
with open(sys.argv[1], "a") as out:
    out.write("%.3f %.3f %d\n" % (wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss))
PY
}

# Every run starts from an empty output folder, fresh settings (the PATHs
# given are removed too), and no dirty pages left by the previous run, so
# all commands see the same cache state.
prepare() {  # name [path...]
  rm -rf "$scratch/out/$1" "$scratch/xdg" "${@:2}"
  mkdir -p "$scratch/out/$1" "$scratch/xdg/config" "$scratch/xdg/data"
  sync
}

load_average() { cut -d' ' -f1-3 /proc/loadavg; }

print_load() { echo "load $1: $(load_average)"; }  # before|after results

# One warm-up round, then RUNS timed rounds of the script's `round`, into a
# fresh RESULTS; NOTE (default print_load) is called with "before" and
# "after" the rounds and RESULTS, to record the machine's load.
run_rounds() {  # results [note]
  local results=$1 note=${2:-print_load}
  rm -rf "$results" "$results-warmup"
  mkdir -p "$results" "$results-warmup"
  "$note" before "$results"
  echo "Warm-up round..."
  round "$results-warmup"
  local i
  for ((i = 1; i <= runs; ++i)); do
    echo "Timed round $i of $runs..."
    round "$results"
  done
  "$note" after "$results"
}

# Runs the Python report read from stdin with `results` (RESULTS) and
# `median(name, column)` (of RESULTS/NAME's "wall cpu" lines) defined.
median_report() {  # results < program
  python3 -c 'import statistics, sys
results = sys.argv[1]
def median(name, column):
    with open("%s/%s" % (results, name)) as f:
        return statistics.median(float(line.split()[column]) for line in f if line.strip())
'"$(cat)" "$1"
}

# Prints the report of RESULTS and keeps it in SCRATCH/results.md.
print_report() {  # results
  echo
  report "$1" | tee "$scratch/results.md"
}
