#!/usr/bin/env bash
# Times `tessarin deduplicate` on COUNT generated e-mail-like text documents
# from scratch (no fingerprint files) and again with warm caches, and the
# every-pair loop as first described (reference.cpp: both fingerprints of
# every pair read again from their cache files) on the same collection;
# checks that both find the same duplicates. See bench/README.md.
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-dedup)
#   COUNT      documents (default 10000)
#   REFERENCE_LIMIT  the reference runs only up to this many documents
#              (default 2000: it reads two files for each of the n^2/2 pairs,
#              about an hour at 10,000)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench-dedup}
count=${COUNT:-10000}
reference_limit=${REFERENCE_LIMIT:-2000}
source "$here/../lib.sh"
check_tools "" python3 g++ /usr/bin/time

rm -rf "$scratch"
mkdir -p "$scratch/docs" "$scratch/xdg"
python3 "$here/generate.py" "$scratch/docs" "$count"
g++ -O2 -std=c++20 -o "$scratch/reference" "$here/reference.cpp"

# Wall seconds, CPU seconds and peak memory (KiB) of one run.
timed() {  # name command...
  local name=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$scratch/$name.raw" "$@" > "$scratch/$name.out" 2> "$scratch/$name.err" || true
  tail -n 1 "$scratch/$name.raw" | awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' > "$scratch/$name.time"
}

run_tessarin() {  # name
  XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    timed "$1" "$tessarin" --no --quiet deduplicate -o "$scratch/$1.csv" "$scratch/docs"
  # Path and Contained In of the duplicates, as the reference prints them.
  python3 - "$scratch/$1.csv" > "$scratch/$1.pairs" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8-sig")))
head = rows[0]
path, dup, inside = head.index("Path"), head.index("Is Duplicate"), head.index("Contained In")
for row in sorted(rows[1:]):
    if row[dup] == "Yes":
        print(f"{row[path]}\t{row[inside]}")
PY
  sort -o "$scratch/$1.pairs" "$scratch/$1.pairs"
}

run_tessarin cold
run_tessarin warm
names=(cold warm)
same="not run (COUNT above REFERENCE_LIMIT)"
if ((count <= reference_limit)); then
  mapfile -t paths < <(find "$scratch/docs" -name '*.txt' | sort)
  timed reference "$scratch/reference" 0.9999 "${paths[@]}"
  sort -o "$scratch/reference.pairs" "$scratch/reference.out"
  names+=(reference)
  same=no
  cmp -s "$scratch/warm.pairs" "$scratch/reference.pairs" && cmp -s "$scratch/cold.pairs" "$scratch/reference.pairs" &&
    same=yes
fi
printf '%-10s %10s %12s %12s\n' run seconds "peak MiB" duplicates
for name in "${names[@]}"; do
  read -r seconds _ kib < "$scratch/$name.time"
  printf '%-10s %10s %12s %12s\n' "$name" "$seconds" "$((kib / 1024))" "$(wc -l < "$scratch/$name.pairs")"
done
echo "same duplicates as the reference: $same"
# Cold and warm runs must agree, and with the reference where it ran.
cmp -s "$scratch/cold.pairs" "$scratch/warm.pairs" || fail "the cold and warm runs found different duplicates"
[[ $same != no ]] || fail "the duplicates differ from the reference's"
[[ -s $scratch/warm.pairs ]] || fail "no duplicates found: the run failed (see $scratch/warm.err)"
