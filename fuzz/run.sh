#!/bin/sh
# Runs one fuzzing harness on its seeds; libFuzzer options pass through.
#   fuzz/run.sh NAME [OPTION...]     NAME: portfolio zip cabinet text_file dates msg eml
#                                  control_file
# The harness comes from $TESSARIN_FUZZ_BUILD (default build-fuzz). Work
# folder $TESSARIN_FUZZ_BUILD/fuzz/work/NAME: corpus/ grows across runs,
# artifacts/ receives crashing inputs. Seeds: fuzz/seeds/NAME and, for PDFs
# and archives, the shared test corpus ($TESSARIN_CORPUS, default
# ../shared/corpus beside the repository). Exit status: libFuzzer's, so
# non-zero when an input crashed, leaked or hung.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?usage: fuzz/run.sh NAME [libFuzzer option...]}
shift
build=${TESSARIN_FUZZ_BUILD:-$repo/build-fuzz}
case $build in /*) ;; *) build=$repo/$build ;; esac
corpus=${TESSARIN_CORPUS:-$repo/../shared/corpus}
harness=$build/fuzz/fuzz_$name
[ -x "$harness" ] || { echo "no harness $harness: build with -DTESSARIN_FUZZ=ON" >&2; exit 2; }

work=$build/fuzz/work/$name
mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
seeds=$work/seeds
rm -rf "$seeds"
mkdir -p "$seeds"
[ -d "$repo/fuzz/seeds/$name" ] && cp "$repo/fuzz/seeds/$name"/* "$seeds/"

# Shared files up to 512 KiB: bigger ones only slow every mutation down.
add_shared() {
  for category in "$@"; do
    [ -d "$corpus/$category" ] || { echo "warning: no $corpus/$category" >&2; continue; }
    find "$corpus/$category" -maxdepth 1 -type f -size -512k -exec cp {} "$seeds/" \;
  done
}
case $name in
  portfolio)
    add_shared portfolio damaged encrypted forms
    # The demo's case: a portfolio whose letter carries attachments of its own.
    if command -v qpdf >/dev/null; then
      "$repo/scripts/make-sample.sh" "$work/tmp/sample" >/dev/null && cp "$work/tmp/sample/Sample Case.pdf" "$seeds/sample-case.pdf"
    fi
    ;;
  zip) add_shared zip ;;
  msg) add_shared msg ;;
  eml) add_shared eml ;;
esac

dict=
[ -f "$repo/fuzz/$name.dict" ] && dict=-dict=$repo/fuzz/$name.dict
cd "$work"
# Temporary trees of harnesses that crashed stay here, not in /tmp.
export TMPDIR=$work/tmp
exec "$harness" -artifact_prefix="$work/artifacts/" -print_final_stats=1 $dict "$@" "$work/corpus" "$seeds"
