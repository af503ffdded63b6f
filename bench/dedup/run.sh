#!/usr/bin/env bash
# Times `tessarin deduplicate` on COUNT generated e-mail-like text documents
# from scratch (no fingerprint files) and again with warm caches, and the
# every-pair loop as first described (reference.cpp: both fingerprints of
# every pair read again from their cache files) on the same collection;
# checks that both find the same duplicates. Then the search alone at
# INDEX_COUNTS documents (index.cpp: texts made in memory, fingerprinted,
# searched with the index), checked against the pair loop whole at 10,000
# and on a sample of SAMPLE turns above. See bench/README.md.
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-dedup)
#   COUNT      documents for the command (default 100000)
#   INDEX_COUNTS  documents for the search alone (default "10000 100000 1000000")
#   THRESHOLDS    for the search alone (default "0.9999 0.95 0.8")
#   SAMPLE     turns checked above 10,000 documents (default 2000)
#   REFERENCE_LIMIT  the reference runs only up to this many documents
#              (default 2000: it reads two files for each of the n^2/2 pairs,
#              about an hour at 10,000)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench-dedup}
count=${COUNT:-100000}
index_counts=${INDEX_COUNTS:-10000 100000 1000000}
thresholds=${THRESHOLDS:-0.9999 0.95 0.8}
sample=${SAMPLE:-2000}
reference_limit=${REFERENCE_LIMIT:-2000}
source "$here/../lib.sh"
check_tools "" python3 g++ /usr/bin/time

rm -rf "$scratch"
mkdir -p "$scratch/docs" "$scratch/xdg"
python3 "$here/generate.py" "$scratch/docs" "$count"
g++ -O2 -std=c++20 -o "$scratch/reference" "$here/reference.cpp"
g++ -O2 -std=c++20 -I"$tree" -o "$scratch/index" "$here/index.cpp" "$tree/dedup/NearDuplicateSearch.cpp" \
  "$tree/dedup/TextFingerprint.cpp" "$tree/dedup/CXBitArray.cpp" "$tree/util/CRegularExpression.cpp" \
  "$tree/util/Unicode.cpp" "$tree/util/TextEncoders.cpp" -lpcre -pthread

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
printf '%-10s %10s %10s %12s %12s\n' run seconds "CPU s" "peak MiB" duplicates
for name in "${names[@]}"; do
  read -r seconds cpu kib < "$scratch/$name.time"
  printf '%-10s %10s %10s %12s %12s\n' "$name" "$seconds" "$cpu" "$((kib / 1024))" "$(wc -l < "$scratch/$name.pairs")"
done
echo "same duplicates as the reference: $same"

# The search alone: "wall cpu peak_kib" in index-COUNT[-THRESHOLD].time.
index_same=yes
printf '%-10s %-9s %10s %10s %16s %12s %10s %5s\n' documents threshold seconds "CPU s" "KiB beyond base" duplicates checked same
for n in $index_counts; do
  "$scratch/index" generate "$n" "$scratch/index-$n.bin" > "$scratch/index-$n.generate"
  check=$sample
  ((n <= 10000)) && check=all
  for threshold in $thresholds; do
    result=$("$scratch/index" search "$scratch/index-$n.bin" "$threshold" "$check") || index_same=no
    read -r seconds cpu kib found checked agrees <<< "$result"
    [[ $agrees == yes ]] || index_same=no
    printf '%-10s %-9s %10s %10s %16s %12s %10s %5s\n' "$n" "$threshold" "$seconds" "$cpu" "$kib" "$found" "$checked" "$agrees"
    echo "$seconds $cpu $kib" > "$scratch/index-$n-$threshold.time"
  done
  cp "$scratch/index-$n-$(set -- $thresholds; echo "$1").time" "$scratch/index-$n.time"
  rm -f "$scratch/index-$n.bin"
done
[[ $index_same == yes ]] || fail "the index recorded other duplicates than the pair loop"
# Cold and warm runs must agree, and with the reference where it ran.
cmp -s "$scratch/cold.pairs" "$scratch/warm.pairs" || fail "the cold and warm runs found different duplicates"
[[ $same != no ]] || fail "the duplicates differ from the reference's"
[[ -s $scratch/warm.pairs ]] || fail "no duplicates found: the run failed (see $scratch/warm.err)"
