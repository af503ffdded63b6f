#!/usr/bin/env bash
# Runs every benchmark and prints one table: tessarin next to the tool a
# user would otherwise run, as ratios from the same run, with peak memory,
# the goal and whether each benchmark's own output check passed.
# See bench/README.md ("all").
#
# Environment (all optional):
#   TESSARIN   the program (default: build-release/tessarin in the tree)
#   BENCH_ROOT scratch root; each benchmark gets BENCH_ROOT/NAME (default
#              /tmp/tessarin-bench-all); generated inputs are kept and reused
#   RUNS       timed rounds of each benchmark after one warm-up (default 3)
#   ONLY       benchmarks to run, e.g. "tiff merge" (default: all)
#   RECORD     1: also append the table to bench/README.md's history
#   BASELINE   an earlier build: the benchmarks that can time it in the same
#              rounds do, and fail when its outputs differ from the program's
# Each benchmark's own size settings (FILES, PAGES, COUNT...) pass through.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tree=$(cd "$here/.." && pwd)
root=${BENCH_ROOT:-/tmp/tessarin-bench-all}
benches=(${ONLY:-tiff extract merge office dupes stamp msg eml dedup ocr scale})
export TESSARIN=${TESSARIN:-$tree/build-release/tessarin}
export RUNS=${RUNS:-3}
mkdir -p "$root"

commit=$(git -C "$tree" rev-parse --short HEAD 2>/dev/null || echo unknown)
git -C "$tree" diff --quiet HEAD 2>/dev/null || commit="$commit+changes"
started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

for bench in "${benches[@]}"; do
  [[ -x $here/$bench/run.sh ]] || { echo "all.sh: no benchmark '$bench'" >&2; exit 2; }
  echo "== $bench (log: $root/$bench.log)"
  start=$SECONDS
  BENCH_DIR=$root/$bench "$here/$bench/run.sh" > "$root/$bench.log" 2>&1
  echo $? > "$root/$bench.status"
  echo "   exit $(cat "$root/$bench.status") after $((SECONDS - start)) s"
done

python3 - "$root" "$commit" "$started" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" "${benches[@]}" <<'PY' |
import os, statistics, sys

root, commit, started, load_before, load_after = sys.argv[1:6]
ran = set(sys.argv[6:])

# Median (wall s, CPU s, peak MiB) of a benchmark's recorded runs. lib.sh's
# measure writes "wall cpu peak_kib" to results/NAME, the extract bench
# "wall cpu peak_kib exit" to results/NAME.tsv; the deduplication bench
# keeps one "wall cpu peak_kib" run in NAME.time.
def figures(bench, name):
    base = os.path.join(root, bench)
    for path in (os.path.join(base, "results", name), os.path.join(base, "results", name + ".tsv"),
                 os.path.join(base, name + ".time")):
        if os.path.exists(path):
            rows = [line.split() for line in open(path) if line.strip()]
            column = lambda i: statistics.median(float(r[i]) for r in rows) if all(len(r) > i for r in rows) else None
            peak = column(2)
            return column(0), column(1), None if peak is None else peak / 1024
    return None

# bench, workload, tessarin's run, peer (label, run), goal (ratio of wall times)
ROWS = [
    ("tiff", "TIFF+text, 300 text pages", "tessarin-text", "gs + pdftotext", "reference-text", 0.5),
    ("tiff", "TIFF+text, 300 text pages", "tessarin-text", "mutool draw (mono + txt)", "mupdf-text", None),
    ("tiff", "TIFF+text, the 300 pages as one-page PDFs", "tessarin-pages", "gs + pdftotext (300-page file)", "reference-text", 0.5),
    ("tiff", "TIFF+text, the 300 pages as one-page PDFs", "tessarin-pages", "mutool draw (300-page file)", "mupdf-text", None),
    ("tiff", "TIFF+text, 100 scanned pages", "tessarin-scan", "mutool draw (mono + txt)", "mupdf-scan", None),
    ("tiff", "TIFF+text, 100 scanned pages", "tessarin-scan", "gs + pdftotext", "reference-scan", 0.7),
    ("ocr", "TIFF+text with OCR, 12 scanned pages", "tessarin", "tesseract page by page", "tesseract", 1.1),
    ("extract", "extract 2,000 files / 1 GiB", "tessarin", "cp + md5sum", "limit", 1.3),
    ("extract", "extract 2,000 files / 1 GiB", "tessarin", "pdfdetach", "pdfdetach", None),
    ("merge", "merge 500 x 5 pages", "convert", "pdfunite", "pdfunite", 1.5),
    ("merge", "merge 500 x 5 pages", "convert", "qpdf --empty --pages", "qpdf", None),
    ("office", "office, 50 files", "tessarin", "earlier build", "before", None),
    ("office", "office, 50 files", "tessarin", "one soffice call", "soffice-once", 1.0),
    ("dupes", "duplicate pages, 10,000, text", "tessarin-text-10000", "mutool draw -F txt", "mutool-10000", 1.5),
    ("dupes", "duplicate pages, text: 10x pages", "tessarin-text-10000", "itself at 1,000 pages", "tessarin-text-1000", 11.0),
    ("dupes", "duplicate pages, 10,000, visual", "tessarin-visual-10000", "gs thumbnails + md5sum", "reference-visual-10000", None),
    ("dupes", "duplicate pages, visual: 10x pages", "tessarin-visual-10000", "itself at 1,000 pages", "tessarin-visual-1000", 11.0),
    ("stamp", "watermark 1,000 pages", "watermark", "qpdf --overlay", "qpdf", 1.0),
    ("stamp", "add-bates 1,000 pages", "add-bates", "qpdf --overlay", "qpdf", 1.0),
    ("msg", "500 MSG expanded", "expanded", "cp -r of the expansion", "limit", None),
    ("eml", "eml-portfolio, 500 messages", "tessarin", "mutool convert a body", "mutool", 1.0),
    ("dedup", "deduplicate 100,000, warm caches", "warm", "every-pair loop (2,000 at most)", "reference", None),
    ("dedup", "near-duplicate index alone, 100,000", "index-100000", "itself at 10,000", "index-10000", None),
    ("dedup", "near-duplicate index alone, 1,000,000", "index-1000000", "itself at 100,000", "index-100000", None),
    # Sharding overhead is the CPU ratio (goal 1.10x); the gather's goal is its share of one run's wall time.
    ("scale", "tiff-text, 80 documents / 320 pages, 8 local shards", "whole-docs", "one process", "single-docs", None),
    ("scale", "the same step by step: plan, shards, gather", "steps-docs-all", "one process", "single-docs", None),
    ("scale", "its gather alone", "steps-docs-gather", "one process", "single-docs", 0.05),
    ("scale", "extract, 16 portfolios / 256 MiB, 8 local shards", "whole-extract", "one process", "single-extract", None),
]

def cell(value, form="%.2f"):
    return "–" if value is None else form % value

print("Commit %s, %s, load %s before, %s after, RUNS=%s" % (commit, started, load_before, load_after,
                                                           os.environ.get("RUNS", "3")))
print()
print("| workload | tessarin wall s | CPU s | peak MiB | peer | wall s | CPU s | peak MiB | ratio wall | ratio CPU | goal | met | outputs |")
print("|---|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|---|---|")
for bench, workload, ours, peer, theirs, goal in ROWS:
    if bench not in ran:
        continue
    status = open(os.path.join(root, bench + ".status")).read().strip()
    checked = "checked" if status == "0" else "exit %s: see %s.log" % (status, bench)
    mine, other = figures(bench, ours), figures(bench, theirs)
    if mine is None:
        print("| %s | no figures | | | %s | | | | | | | | %s |" % (workload, peer, checked))
        continue
    other = other or (None, None, None)
    wall = mine[0] / other[0] if other[0] else None
    cpu = mine[1] / other[1] if mine[1] and other[1] else None
    met = "–" if goal is None or wall is None else ("yes" if wall <= goal else "no")
    print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
        workload, cell(mine[0]), cell(mine[1]), cell(mine[2], "%.0f"), peer, cell(other[0]), cell(other[1]),
        cell(other[2], "%.0f"), cell(wall), cell(cpu), cell(goal, "%gx"), met, checked))
PY
  tee "$root/all.md"

if [[ ${RECORD:-0} == 1 ]]; then
  { echo; echo "#### $(head -n1 "$root/all.md")"; echo; tail -n +3 "$root/all.md"; } >> "$here/README.md"
fi
# Any benchmark whose outputs were wrong (or that could not run) fails the whole run.
for bench in "${benches[@]}"; do [[ $(cat "$root/$bench.status") == 0 ]] || exit 1; done
