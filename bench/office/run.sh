#!/usr/bin/env bash
# Times converting 50 small office files (.docx, .rtf, .odt, .xlsx) to PDF:
# `tessarin --no convert` on a portfolio holding them (the host converts
# them in LibreOffice batches, then merges) against one
# `soffice --headless --convert-to pdf` call per file. See bench/README.md.
# No network; needs python3, qpdf and LibreOffice (soffice).
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-office)
#   RUNS       timed runs per command, after one warm-up (default 3)
#   FILES      number of office files (default 50)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tree=$(cd "$here/../.." && pwd)
tessarin=${TESSARIN:-$tree/build-release/tessarin}
scratch=${BENCH_DIR:-/tmp/tessarin-bench-office}
runs=${RUNS:-3}
files=${FILES:-50}

fail() { echo "run.sh: $*" >&2; exit 1; }

check_tools() {
  [[ -x $tessarin ]] || fail "no program at $tessarin; build it with
  cmake -S $tree -B $tree/build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
  cmake --build $tree/build-release -j2 --target tessarin tessarin_module tessarin_resources
or set TESSARIN."
  local tool
  for tool in python3 qpdf soffice; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
  done
}

generate() {
  local stamp=$scratch/generated-$files-v1
  if [[ -e $stamp && -s $scratch/portfolio.pdf ]]; then
    echo "Reusing the input in $scratch"
    return
  fi
  echo "Generating $files office files and their portfolio in $scratch..."
  rm -rf "$scratch"
  mkdir -p "$scratch" "$scratch/bin"
  python3 "$here/generate.py" "$scratch" "$files"
  {
    echo "$scratch/base.pdf"
    while IFS= read -r name; do
      printf -- '--add-attachment\n%s\n--key=%s\n--\n' "$scratch/src/$name" "$name"
    done < "$scratch/files.txt"
    echo "$scratch/portfolio.pdf"
  } > "$scratch/portfolio.args"
  qpdf "@$scratch/portfolio.args" || [[ $? -eq 3 ]] || fail "qpdf could not build the portfolio"
  # The convert command offers the merged file to the desktop's opener.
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
subprocess.run(sys.argv[2:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = time.perf_counter() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
with open(sys.argv[1], "a") as out:
    out.write("%.3f %.3f\n" % (wall, usage.ru_utime + usage.ru_stime))
EOF
}

prepare() {
  rm -rf "$scratch/out/$1" "$scratch/xdg" "$scratch/profile"
  mkdir -p "$scratch/out/$1" "$scratch/xdg/config" "$scratch/xdg/data"
  sync
}

run_tessarin() {
  prepare tessarin
  PATH=$scratch/bin:$PATH XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    measure "$1" tessarin "$tessarin" --no convert -o "$scratch/out/tessarin" "$scratch/portfolio.pdf"
}

# What a user would script: one call a file, sharing one throw-away profile
# (made by the first call).
run_soffice() {
  prepare soffice
  measure "$1" soffice bash -c '
    while IFS= read -r name; do
      soffice "-env:UserInstallation=file://$1/profile" --headless --convert-to pdf --outdir "$1/out/soffice" \
        "$1/src/$name" || exit 1
    done < "$1/files.txt"' _ "$scratch"
}

round() {
  run_tessarin "$1"
  run_soffice "$1"
}

check_outputs() {
  local made merged pages=0 pdf
  made=$(find "$scratch/out/soffice" -name '*.pdf' | wc -l)
  for pdf in "$scratch/out/soffice"/*.pdf; do pages=$((pages + $(qpdf --show-npages "$pdf"))); done
  merged=$(qpdf --show-npages "$scratch/out/tessarin/Converted To PDF.pdf")
  echo "soffice: $made of $files PDFs, $pages pages; tessarin: merged PDF of $merged pages"
  [[ $made -eq $files && $merged -eq $pages ]]
}

report() {
  python3 - "$1" <<'EOF'
import statistics, sys
results = sys.argv[1]
def median(name, column):
    with open("%s/%s" % (results, name)) as f:
        return statistics.median(float(line.split()[column]) for line in f if line.strip())
print("| command | median wall s | CPU s |")
print("|---|---:|---:|")
print("| `tessarin --no convert` (convert in batches, merge, save) | %.2f | %.2f |" % (median("tessarin", 0), median("tessarin", 1)))
print("| `soffice --headless --convert-to pdf`, one call a file | %.2f | %.2f |" % (median("soffice", 0), median("soffice", 1)))
print()
print("| ratio | wall | CPU | goal |")
print("|---|---:|---:|---:|")
print("| tessarin / soffice per file | %.2f | %.2f | <= 0.30 |" % (median("tessarin", 0) / median("soffice", 0),
                                                         median("tessarin", 1) / median("soffice", 1)))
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
