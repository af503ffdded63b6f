#!/bin/sh
# How many damaged PDF files open: the shared corpus's damaged/ files and
# mutants of the PDF fuzzing seeds, in tessarin, in an earlier build
# (BASELINE), in qpdf alone (what tessarin opened before it repaired through
# MuPDF: qpdf's own recovery, then the page tree read) and in MuPDF's mutool.
#   bench/damaged/run.sh     TESSARIN, BASELINE, TESSARIN_CORPUS, BENCH_ROOT, MUTANTS (200)
# A file counts as opened by tessarin when 'tessarin list' lists it or
# says it is no portfolio (it was read), by qpdf when 'qpdf --show-npages'
# exits 0 or 3 (warnings), by mutool when 'mutool info' exits 0.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
TESSARIN=${TESSARIN:-$repo/build/tessarin}
BASELINE=${BASELINE:-}
corpus=${TESSARIN_CORPUS:-$repo/../shared/corpus}
root=${BENCH_ROOT:-/tmp/tessarin-bench-damaged}
command -v mutool >/dev/null || { echo "mutool (mupdf-tools) is needed" >&2; exit 2; }
command -v qpdf >/dev/null || { echo "qpdf is needed" >&2; exit 2; }
mkdir -p "$root/home"
seeds=$(find "$corpus/portfolio" "$corpus/damaged" "$corpus/encrypted" "$corpus/forms" "$repo/fuzz/seeds/portfolio" \
  -maxdepth 1 -type f -name '*.pdf' -size -512k)
[ -d "$root/mutants" ] || python3 "$here/generate.py" "$root/mutants" "${MUTANTS:-200}" $seeds

# Prints 1 when the program read the file, else 0.
opens() {
  err=$(XDG_CONFIG_HOME="$root/home" XDG_DATA_HOME="$root/home" timeout 60 "$1" --no list "$2" 2>&1 >/dev/null) && { echo 1; return; }
  case $err in *"is not a PDF portfolio"*) echo 1 ;; *) echo 0 ;; esac
}

count() {  # label files...
  label=$1; shift
  total=0 ours=0 base=0 q=0 mu=0
  for f in "$@"; do
    total=$((total + 1))
    ours=$((ours + $(opens "$TESSARIN" "$f")))
    [ -n "$BASELINE" ] && base=$((base + $(opens "$BASELINE" "$f")))
    rc=0; timeout 60 qpdf --show-npages "$f" >/dev/null 2>&1 || rc=$?
    { [ $rc = 0 ] || [ $rc = 3 ]; } && q=$((q + 1))
    timeout 60 mutool info "$f" >/dev/null 2>&1 && mu=$((mu + 1))
  done
  printf '| %s | %d | %d | %s | %d | %d |\n' "$label" "$total" "$ours" "$([ -n "$BASELINE" ] && echo $base || echo -)" "$q" "$mu"
}

echo "| files | count | tessarin | baseline | qpdf alone | mutool |"
echo "|---|---|---|---|---|---|"
count "corpus damaged/" "$corpus"/damaged/*.pdf
count "fuzz seed mutants" "$root"/mutants/*.pdf
