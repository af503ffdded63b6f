#!/usr/bin/env bash
# Times `tessarin --no tiff-text` (and `extract` of 16 portfolios, 256 MiB)
# as one process and as `distribute --runner=local --shards=SHARDS` over the
# same inputs into the same output folder, checks that both write the same
# files, and prints the sharding overhead (CPU), the gather's share of the
# wall time and a projection for 10 to 1,000 nodes from the measured costs
# of tiff-text. See bench/README.md ("scale"). No network; needs python3,
# qpdf and poppler-utils.
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_DIR  scratch folder (default /tmp/tessarin-bench-scale); the
#              generated inputs are kept there and reused
#   RUNS       timed rounds after one warm-up (default 3)
#   DOCS, PAGES  the generated case (default 80 documents, 320 pages; DOCS at
#              least 2 x SHARDS, so that half of it still fills every shard)
#   SHARDS     shards of the distributed runs (default 8)
#   EXTRACT    0: leave out the extraction (default 1)
#   CORES      cores of a node in the projection (default: this machine's)
#   PROJECT_PAGES, PROJECT_DOCS  the production of the projection (default
#              2,000,000 pages in 200,000 documents)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${BENCH_DIR:-/tmp/tessarin-bench-scale}
source "$here/../lib.sh"
shards=${SHARDS:-8}
export DOCS=${DOCS:-80} PAGES=${PAGES:-320}

generate() {
  local stamp="$scratch/generated-v2-$DOCS-$PAGES"
  if [[ -e $stamp ]]; then
    echo "Reusing the inputs in $scratch"
  else
    echo "Generating $DOCS documents of $PAGES pages in $scratch..."
    rm -rf "$scratch"
    mkdir -p "$scratch"
    python3 "$here/generate.py" "$scratch"
    touch "$stamp"
  fi
  [[ ${EXTRACT:-1} == 1 ]] || return 0
  stamp="$scratch/extract/generated-v2"
  [[ -e $stamp ]] && return
  echo "Generating 16 portfolios of 25 files (256 MiB in all) in $scratch/extract..."
  rm -rf "$scratch/extract"
  python3 "$here/../extract/generate.py" "$scratch/extract" 400 268435456
  local k
  for ((k = 0; k < 16; ++k)); do
    (
      scratch=$scratch/extract
      build_portfolio <(sed -n "$((25 * k + 1)),$((25 * k + 25))p" "$scratch/manifest.tsv" | cut -f1) \
        "$scratch/Portfolio_$k.pdf" "$scratch/portfolio.args" "Portfolio_$k.pdf"
    )
  done
  touch "$stamp"
}

# The case's files: docs/ (documents of 1 to 7 pages), half (the first
# half of them), pages/ (the same pages, one a document), large (docs/ and
# more/: four times docs).
inputs_of() {  # case
  case $1 in
    docs) printf '%s\n' "$scratch"/docs/*.pdf ;;
    half) printf '%s\n' "$scratch"/docs/*.pdf | head -n $((DOCS / 2)) ;;
    pages) printf '%s\n' "$scratch"/pages/*.pdf ;;
    large) printf '%s\n' "$scratch"/docs/*.pdf "$scratch"/more/*.pdf ;;
    extract) printf '%s\n' "$scratch"/extract/Portfolio_*.pdf ;;
  esac
}

command_of() { if [[ $1 == extract ]]; then echo extract; else echo tiff-text; fi; }  # case

with_settings() { XDG_CONFIG_HOME=$scratch/xdg/config XDG_DATA_HOME=$scratch/xdg/data "$@"; }

# The single run writes into out/CASE and is moved to out/CASE-single, so
# that the distributed runs write into the very folder it did.
run_single() {  # results case
  local files
  mapfile -t files < <(inputs_of "$2")
  prepare "$2" "$scratch/out/$2-single"
  with_settings measure "$1" "single-$2" "$tessarin" --no "$(command_of "$2")" -o "$scratch/out/$2" "${files[@]}"
  mv "$scratch/out/$2" "$scratch/out/$2-single"
}

# The local runner as a user starts it: plan, shards, gather in one command.
run_whole() {  # results case
  local files
  mapfile -t files < <(inputs_of "$2")
  prepare "$2" "$scratch/out/$2-whole"
  with_settings measure "$1" "whole-$2" "$tessarin" --no distribute --runner=local --shards="$shards" \
    "$(command_of "$2")" -o "$scratch/out/$2" "${files[@]}"
  check "$1" "$2" whole
  mv "$scratch/out/$2" "$scratch/out/$2-whole"
}

# The same run step by step, each step timed on its own.
run_steps() {  # results case
  local files
  mapfile -t files < <(inputs_of "$2")
  prepare "$2"
  with_settings python3 "$here/phases.py" "$1" "steps-$2" "$shards" "$tessarin" \
    "$(command_of "$2")" -o "$scratch/out/$2" "${files[@]}"
  [[ $2 == large ]] || check "$1" "$2" steps
}

check() {  # results case run
  echo "$3 $2: $(python3 "$here/compare.py" "$scratch/out/$2-single" "$scratch/out/$2" | tail -n 1)" |
    tee -a "$1/checks"
}

round() {
  local case cases=(docs half pages large)
  [[ ${EXTRACT:-1} == 1 ]] && cases+=(extract)
  for case in "${cases[@]}"; do
    # The large case is only there for the growth of the plan and the gather.
    if [[ $case == large ]]; then
      run_steps "$1" "$case"
      continue
    fi
    run_single "$1" "$case"
    [[ $case == pages ]] && continue
    [[ $case == docs || $case == extract ]] && run_whole "$1" "$case"
    run_steps "$1" "$case"
  done
}

note_load() {  # before|after results
  print_load "$1"
  load_average >> "$2/load"
}

report() {
  SHARDS=$shards CORES=${CORES:-$(nproc)} COUNTS=$scratch/counts median_report "$1" <<'EOF'
import os
shards, cores = int(os.environ["SHARDS"]), int(os.environ["CORES"])
size = {}
for line in open(os.environ["COUNTS"]):
    case, docs, pages = line.split()
    size[case] = (int(docs), int(pages))
load = [line.strip() for line in open(results + "/load")]
steps = ["plan", "count", "export", "gather"]
print("Load average (1, 5, 15 min) %s before, %s after the rounds; CPU times are the reliable figures." % (load[0], load[-1]))
print()
print("| case | run | wall s | CPU s | peak RSS MiB |")
print("|---|---|---:|---:|---:|")
def row(case, run, key):
    print("| %s | %s | %.2f | %.2f | %.1f |" % (case, run, median(key, 0), median(key, 1), median(key, 2) / 1024))
extracted = os.path.exists(results + "/single-extract")
labels = {case: "tiff-text, %d documents, %d pages" % size[case] for case in size}
labels["extract"] = "extract, 16 portfolios, 400 files, 256 MiB"
for case in ("docs", "half", "pages", "large") + (("extract",) if extracted else ()):
    label = labels[case]
    if case != "large":
        row(label, "one process", "single-" + case)
    if case in ("docs", "extract"):
        row(label, "`distribute --shards=%d` (local runner)" % shards, "whole-" + case)
    if case != "pages":
        for step in steps:
            row(label, "step: %s%s" % (step, "" if step in ("plan", "gather") else " (%d shards)" % shards),
                "steps-%s-%s" % (case, step))
print()
print("| case | sharding overhead (CPU) | goal | gather wall / one process wall | goal | whole run CPU / one process |")
print("|---|---:|---:|---:|---:|---:|")
for case in ("docs", "half") + (("extract",) if extracted else ()):
    cpu = sum(median("steps-%s-%s" % (case, step), 1) for step in steps)
    single_cpu, single_wall = median("single-" + case, 1), median("single-" + case, 0)
    whole = "%.2fx" % (median("whole-" + case, 1) / single_cpu) if case != "half" else "–"
    print("| %s | %.2fx | <= 1.10x | %.1f %% | <= 5 %% | %s |" % (
        labels[case], cpu / single_cpu, 100 * median("steps-%s-gather" % case, 0) / single_wall, whole))

# Costs, CPU seconds. One process: start + pages x page + documents x document
# (the one-page documents hold the documents' pages). The shards: the same
# work, plus a cost each shard task pays whatever its size (its start, the
# plan) and perhaps some more a page: lines through the two sizes.
(D, P), (Dh, Ph), (Dp, Pp) = size["docs"], size["half"], size["pages"]
single = {case: median("single-" + case, 1) for case in ("docs", "half", "pages")}
document = max(0.0, (single["pages"] - single["docs"]) / (Dp - D))
page = (single["docs"] - single["half"] - (D - Dh) * document) / (P - Ph)
start = max(0.0, single["docs"] - P * page - D * document)
def extra(case):
    return median("steps-%s-count" % case, 1) + median("steps-%s-export" % case, 1) - single[case]
extra_page = max(0.0, (extra("docs") - extra("half")) / (P - Ph))
task = max(0.0, (extra("docs") - P * extra_page) / (2 * shards))
(DL, PL) = size["large"]
def line(step, x, xl):  # (at nothing, a unit), CPU s: steady where wall is not
    y, yl = median("steps-docs-" + step, 1), median("steps-large-" + step, 1)
    slope = max(0.0, (yl - y) / (xl - x))
    return max(0.0, y - slope * x), slope
plan0, plan1 = line("plan", D, DL)
gather0, gather1 = line("gather", P, PL)
print()
print("Measured costs, CPU s: one process: a page %.4f, a document %.4f, its start %.3f; distributed: a shard "
      "task %.3f, a page %.4f more (lines through docs and half); lines through docs and large: plan %.3f + %.6f a document, "
      "gather %.3f + %.6f a page." % (page, document, start, task, extra_page, plan0, plan1, gather0, gather1))
PP, PD = int(os.environ.get("PROJECT_PAGES", "2000000")), int(os.environ.get("PROJECT_DOCS", "200000"))
print()
print("Projection for %s pages in %s documents, %d shards a node (nodes of %d cores like this one's, every core "
      "busy):" % (format(PP, ","), format(PD, ","), cores, cores))
print()
print("    wall(n) = plan(D) + 2 x task + (P x (page + more a page) + D x document) / (n x cores) + gather(P)")
print("    CPU(n)  = plan(D) + 2 x n x cores x task + P x (page + more a page) + D x document + gather(P)")
print()
print("| nodes | plan s | shard phases s | gather s | wall | gather share of wall | sharding overhead (CPU) |")
print("|---:|---:|---:|---:|---:|---:|---:|")
def span(seconds):
    if seconds >= 3600:
        return "%.1f h" % (seconds / 3600)
    return "%.1f min" % (seconds / 60) if seconds >= 60 else "%.0f s" % seconds
one = start + PP * page + PD * document
plan, gather = plan0 + plan1 * PD, gather0 + gather1 * PP
for n in (1, 10, 100, 1000):
    work = PP * (page + extra_page) + PD * document
    phases = 2 * task + work / (n * cores)
    wall = plan + phases + gather
    overhead = (plan + 2 * n * cores * task + work + gather) / one
    print("| %d | %.0f | %.0f | %.0f | %s | %.1f %% | %.3fx |" % (n, plan, phases, gather, span(wall),
                                                                100 * gather / wall, overhead))
print()
print("One process on one node, for comparison: %s of CPU." % span(one))
EOF
}

main() {
  check_tools Release python3 pdftotext qpdf
  generate
  run_rounds "$scratch/results" note_load
  print_report "$scratch/results"
  ! grep -v ': .* files compared: same$' "$scratch/results/checks" "$scratch/results-warmup/checks" >&2
}

main "$@"
