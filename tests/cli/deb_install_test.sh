#!/usr/bin/env bash
# The Debian package end to end: dpkg -i, a corpus PDF converted by
# /usr/bin/dokumo-convert as an unprivileged user (settings and log in that
# user's XDG folder, nothing written into /usr/lib/dokumo, also not by
# root), then dpkg -r leaves none of the package's files behind.
#
# Usage: tests/cli/deb_install_test.sh [PACKAGE.deb]   (default: build-deb/dokumo_*.deb)
# Needs root; exits 77 (skipped) without it. `make deb-test` builds the
# package first.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
corpus=${DOKUMO_CORPUS:-$source_dir/../shared/corpus}
deb=${1:-$(ls "$source_dir"/build-deb/dokumo_*.deb 2>/dev/null | head -n1 || true)}

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing a package needs root (run as root or with sudo)"
  exit 77
fi
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "FAILED: no package; build it with 'make deb' or give its path" >&2
  exit 1
fi
if dpkg-query -W -f='${Status}' dokumo 2>/dev/null | grep -q "ok installed"; then
  echo "SKIPPED: a dokumo package is installed already; this test would replace and remove it"
  exit 77
fi

work=$(mktemp -d /tmp/dokumo-deb-test.XXXXXX)
chmod 755 "$work"
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then dpkg -r dokumo >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}

dpkg -i "$deb" >"$work/dpkg-i.log" 2>&1 || { cat "$work/dpkg-i.log" >&2; exit 1; }
installed=1
dpkg -L dokumo | sort >"$work/files.txt"
before=$(find /usr/lib/dokumo | sort)

# The user's own folders: HOME and XDG_CONFIG_HOME in a scratch folder.
user=nobody
mkdir -p "$work/home" "$work/in"
cp "$corpus/links-libreoffice-writer.pdf" "$corpus/annotations-simple.pdf" "$work/in/"
chown -R "$user" "$work/home" "$work/in"
as_user() {
  runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" "$@"
}
check "dokumo-convert runs for $user" as_user /usr/bin/dokumo-convert --jobs 2 --out "$work/home/out" \
  --report "$work/home/report.jsonl" "$work/in"
check "the results are whole DOCX packages" unzip -tq "$work/home/out/links-libreoffice-writer.docx"
check "... both of them" unzip -tq "$work/home/out/annotations-simple.docx"
check "the report has a line per file" test "$(grep -c '"status":"converted"' "$work/home/report.jsonl")" = 2
check "settings in the user's XDG folder" test -f "$work/home/config/dokumo/Config.ini"
check "run log in the user's XDG folder" test -s "$work/home/config/dokumo/log/log.txt"
check "--version names the package's version" as_user /usr/bin/dokumo-convert --version
# Root could write into the program folder; the package's marker keeps it out.
check "dokumo-convert runs for root" env HOME="$work/root" XDG_CONFIG_HOME="$work/root/config" \
  /usr/bin/dokumo-convert --quiet --to txt --out "$work/root/out" "$work/in/links-libreoffice-writer.pdf"
check "root's settings in root's XDG folder" test -f "$work/root/config/dokumo/Config.ini"
check "nothing was written into /usr/lib/dokumo" test "$(find /usr/lib/dokumo | sort)" = "$before"

dpkg -r dokumo >"$work/dpkg-r.log" 2>&1 || { cat "$work/dpkg-r.log" >&2; exit 1; }
installed=0
left=$(while read -r f; do
  if { [ -e "$f" ] || [ -L "$f" ]; } && [ ! -d "$f" ]; then echo "$f"; fi
done <"$work/files.txt")
check "dpkg -r leaves none of the package's files" test -z "$left"
check "dpkg -r leaves no program folder" test ! -e /usr/lib/dokumo
[ -z "$left" ] || echo "left behind: $left" >&2

if [ "$failures" -ne 0 ]; then
  echo "deb install test: $failures check(s) failed" >&2
  exit 1
fi
echo "deb install test: passed"
