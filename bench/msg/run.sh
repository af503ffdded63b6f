#!/usr/bin/env bash
# Times reading and expanding Outlook messages: `tessarin extract` on a
# portfolio of 500 messages (copies of the corpus messages), once with the
# messages expanded into their body and attachment files and once with them
# left packed; the difference, less the time to write the expanded bytes
# (a `cp` of the expansion folders), is the cost of reading and writing out
# the messages. Goal: at most 5 ms a message. See bench/README.md. No
# network; needs python3 and qpdf.
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-msg); the
#              generated input is kept there and reused
#   RUNS       timed runs per command, after one warm-up (default 3)
#   COUNT      messages in the portfolio (default 500)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench-msg}
count=${COUNT:-500}
source "$here/../lib.sh"
corpus=$tree/../shared/corpus/msg

generate() {
  if [[ -s $scratch/portfolio.pdf && -e $scratch/generated-v1-$count ]]; then
    echo "Reusing the input in $scratch"
    return
  fi
  echo "Generating $count messages in $scratch..."
  rm -rf "$scratch"
  mkdir -p "$scratch"
  python3 "$here/generate.py" "$scratch" "$corpus" "$count"
  build_portfolio "$scratch/names.txt" "$scratch/portfolio.pdf" "$scratch/qpdf-args" portfolio.pdf
  touch "$scratch/generated-v1-$count"
}

run_extract() {  # results name options...
  local results=$1 name=$2
  shift 2
  prepare "$name"
  XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data \
    measure "$results" "$name" "$tessarin" --no extract -o "$scratch/out/$name" "$@" "$scratch/portfolio.pdf"
}

# The bytes the expansion wrote, copied once more: what writing them costs.
run_limit() {  # results
  prepare limit
  measure "$1" limit bash -c 'cp -r "$1"/*.fld "$2"/' _ "$scratch/out/expanded" "$scratch/out/limit"
}

round() {  # results
  run_extract "$1" packed --convert=yes --expand=no
  run_extract "$1" expanded --convert=no
  run_limit "$1"
}

report() {  # results
  COUNT=$count median_report "$1" <<'PY'
import os
count = int(os.environ["COUNT"])
packed, expanded, limit = (median(n, 0) for n in ("packed", "expanded", "limit"))
print("| command | median wall s |")
print("|---|---|")
for name, value in (("packed", packed), ("expanded", expanded), ("limit", limit)):
    print("| %s | %.3f |" % (name, value))
per = (expanded - packed - limit) / count * 1000
print()
print("Reading and expanding: %.2f ms a message beyond writing its bytes (goal: at most 5)." % per)
PY
}

check_tools "Release RelWithDebInfo" python3 qpdf
generate
run_rounds "$scratch/results"
# The expanded run's output is checked once: a body per message at least.
bodies=$(find "$scratch/out/expanded" -path '*.fld/*' \( -name '*.rtf' -o -name '*.txt' \) | wc -l)
[[ $bodies -ge $count ]] || fail "only $bodies message bodies were written for $count messages"
print_report "$scratch/results"
