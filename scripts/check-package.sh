#!/bin/sh
# Builds the Debian package in a configured build folder, installs it with
# apt as a user would, and checks the installed program: its version, that it
# finds its module and its help pages, its manual page, its bash completion,
# and an extraction of the sample case. Run as root on Debian 12 after the
# build; --remove purges the package at the end.
# Usage: scripts/check-package.sh [--remove] [BUILD_FOLDER]
set -eu
cd "$(dirname "$0")/.."
remove=no
if [ "${1:-}" = --remove ]; then
  remove=yes
  shift
fi
build=$(cd "${1:-build}" && pwd)
started=$(date +%s)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB) > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$work/cpack.log")
[ -f "$deb" ] || fail "no package in the cpack output"
echo "package: $deb ($(du -h "$deb" | cut -f1))"
dpkg-deb -f "$deb" Package Version Depends Recommends
dpkg-deb -c "$deb" > "$work/contents"
for path in ./usr/bin/tessarin ./usr/lib/tessarin/Tessarin.API ./usr/lib/tessarin/Tessarin.CHM/index.html \
  ./usr/share/man/man1/tessarin.1 ./usr/share/bash-completion/completions/tessarin; do
  grep -q " $path\$" "$work/contents" || fail "the package lacks $path"
done

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" > "$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install failed"; }

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_DOCUMENTS_DIR="$work/documents"
version=$(dpkg-deb -f "$deb" Version)
[ "$(/usr/bin/tessarin --version)" = "tessarin $version" ] || fail "tessarin --version: $(/usr/bin/tessarin --version)"
/usr/bin/tessarin menu | grep -q 'ZLQN:TessarinExtract' || fail "the installed program does not find its module"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/opened"\n' "$work" > "$work/opener"
chmod +x "$work/opener"
TESSARIN_OPENER="$work/opener" /usr/bin/tessarin help-docs || fail "help-docs failed"
[ "$(cat "$work/opened")" = /usr/lib/tessarin/Tessarin.CHM/index.html ] || fail "help pages: $(cat "$work/opened")"
[ "$(man -w tessarin)" = /usr/share/man/man1/tessarin.1 ] || fail "man -w tessarin: $(man -w tessarin)"
[ -z "$(MANWIDTH=80 man tessarin 2>&1 >/dev/null)" ] || fail "man tessarin warns"
bash -c '. /usr/share/bash-completion/completions/tessarin && complete -p tessarin' > /dev/null ||
  fail "the completion does not load"
./scripts/make-sample.sh "$work/sample" > /dev/null
/usr/bin/tessarin --no extract -o "$work/out" "$work/sample/Sample Case.pdf" > /dev/null ||
  fail "the installed program cannot extract the sample case"
[ -f "$work/out/PDF Portfolio Extraction Report.htm" ] || fail "no extraction report"

if [ "$remove" = yes ]; then
  apt-get purge -y -qq tessarin > /dev/null 2>&1 || fail "apt-get purge failed"
fi
echo "package check passed in $(($(date +%s) - started)) s"
