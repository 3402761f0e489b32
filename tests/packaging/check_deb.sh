#!/usr/bin/env bash
# Checks the Debian package end to end: builds it (scripts/package.sh) unless
# a .deb is given, checks its metadata and contents, installs it with apt,
# converts the example tender and writes the example bid with the installed
# programs, then removes the package again. Needs root (or sudo) for apt;
# not part of ctest. Extra arguments after the .deb go to scripts/package.sh.
#   tests/packaging/check_deb.sh [PAKET.deb]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

failures=0
ok()   { echo "  ok    $*"; }
fail() { echo "  FEHLER $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then ok "$what"; else fail "$what"; fi; }

if [ $# -gt 0 ] && [[ $1 == *.deb ]]; then
  deb=$(realpath "$1")
else
  echo "== Paket bauen (scripts/package.sh)"
  # The build's output is shown, and its last line names the package. (tee to
  # /dev/stderr would reopen a log file that stderr points to and cut it.)
  built=$(mktemp)
  bash "$root/scripts/package.sh" "$@" >"$built"
  cat "$built"
  deb=$(tail -n 1 "$built")
  rm -f "$built"
fi
[ -f "$deb" ] || { echo "FEHLER: kein Paket: $deb" >&2; exit 1; }
echo "== Paket: $deb"

tmp=$(mktemp -d)
installed_here=0
cleanup() {
  if [ "$installed_here" -eq 1 ]; then
    echo "== aufräumen: apt-get remove lvtab"
    $sudo apt-get remove -y lvtab >/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

version=$(sed -n 's/^project([^ ]* VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

echo "== Kopfdaten (dpkg-deb --info)"
dpkg-deb --info "$deb" | sed 's/^/    /'
field() { dpkg-deb --field "$deb" "$1"; }
check "Package: lvtab" test "$(field Package)" = lvtab
check "Version: $version (aus CMakeLists.txt)" test "$(field Version)" = "$version"
check "Architecture: $arch" test "$(field Architecture)" = "$arch"
check "Dateiname lvtab_${version}_${arch}.deb" test "$(basename "$deb")" = "lvtab_${version}_${arch}.deb"
check "Maintainer gesetzt" grep -q '<.*@.*>' <<<"$(field Maintainer)"
check "Section gesetzt" test -n "$(field Section)"
synopsis=$(field Description | sed -n 1p)
check "Beschreibung: Kurzzeile höchstens 80 Zeichen" test -n "$synopsis" -a "${#synopsis}" -le 80
check "Beschreibung deutsch und englisch" bash -c 'grep -q Arbeitsmappe <<<"$1" && grep -q workbook <<<"$1"' _ "$(field Description)"
depends=$(field Depends)
has_dep() { grep -Eq "(^|, )$1( \(|,|$)" <<<"$depends"; }
for dep in 'libqt6core6' 'libqt6gui6' 'libqt6widgets6' 'zlib1g' 'libzip[0-9a-z.+-]*' \
           'libpugixml[0-9a-z.+-]*' 'libc6' 'libstdc\+\+6' 'qt6-qpa-plugins'; do
  check "Depends nennt $dep" has_dep "$dep"
done
check "Depends ohne -dev-Pakete" bash -c '! grep -q -- "-dev\b" <<<"$1"' _ "$depends"

echo "== Inhalt (dpkg-deb --contents)"
dpkg-deb --contents "$deb" | sed 's/^/    /'
contents=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ {print $6}' <<<"$contents" | sort)
expected=$(printf '%s\n' ./usr/bin/lvbid ./usr/bin/lvtab ./usr/bin/lvtab.pdf \
  ./usr/share/applications/lvbid.desktop ./usr/share/applications/lvtab.desktop \
  ./usr/share/mime/packages/lvtab-gaeb.xml | sort)
if [ "$files" = "$expected" ]; then
  ok "genau die erwarteten Dateien"
else
  fail "Dateien weichen ab:"; diff -U0 --label erwartet --label "im Paket" <(echo "$expected") <(echo "$files") | sed 's/^/      /' || true
fi
check "alles gehört root/root" test -z "$(awk '$2 != "root/root"' <<<"$contents")"
check "Ordner drwxr-xr-x" test -z "$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' <<<"$contents")"
check "Programme -rwxr-xr-x" test -z "$(awk '$6 ~ /^\.\/usr\/bin\/lv(tab|bid)$/ && $1 != "-rwxr-xr-x"' <<<"$contents")"
check "übrige Dateien -rw-r--r--" test -z "$(awk '$1 !~ /^d/ && $6 !~ /^\.\/usr\/bin\/lv(tab|bid)$/ && $1 != "-rw-r--r--"' <<<"$contents")"

mkdir "$tmp/pkg"
dpkg-deb --extract "$deb" "$tmp/pkg"
for f in lvtab.desktop lvbid.desktop lvtab-gaeb.xml; do
  dest=applications; [ "$f" = lvtab-gaeb.xml ] && dest=mime/packages
  check "$f wie docs/desktop/$f" cmp -s "$tmp/pkg/usr/share/$dest/$f" "$root/docs/desktop/$f"
done
check "lvtab.pdf ist ein PDF" bash -c 'head -c 5 "$1" | grep -q "%PDF-"' _ "$tmp/pkg/usr/bin/lvtab.pdf"
for p in lvtab lvbid; do
  check "$p: ohne RPATH/RUNPATH" bash -c '! readelf -d "$1" | grep -Eq "R(UN)?PATH"' _ "$tmp/pkg/usr/bin/$p"
  check "$p: ohne Debug-Abschnitte" bash -c '! readelf -S "$1" | grep -q "\.debug_"' _ "$tmp/pkg/usr/bin/$p"
  # Every library the program links must stand in Depends (by its package).
  for so in $(readelf -d "$tmp/pkg/usr/bin/$p" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    owner=$(dpkg -S "*/$multiarch/$so" 2>/dev/null | sed -n "1s/:.*//p")
    if [ -z "$owner" ]; then fail "$p: $so gehört zu keinem Paket"; continue; fi
    check "$p: $so -> $owner in Depends" has_dep "$(sed 's/[.+]/\\&/g' <<<"$owner")"
  done
done

echo "== Installieren: apt-get install ./$(basename "$deb")"
if dpkg-query -W -f='${Status}' lvtab 2>/dev/null | grep -q 'install ok installed'; then
  echo "  Hinweis: lvtab war schon installiert; es wird ersetzt und am Ende entfernt."
fi
installed_here=1
$sudo apt-get install -y --reinstall "$deb"
check "dpkg: lvtab $version installiert" test "$(dpkg-query -W -f='${Status} ${Version}' lvtab)" = "install ok installed $version"
check "lvtab im PATH ist /usr/bin/lvtab" test "$(command -v lvtab)" = /usr/bin/lvtab
check "Handbuch /usr/bin/lvtab.pdf neben dem Programm" test -s /usr/bin/lvtab.pdf
for p in lvtab lvbid; do
  check "$p: alle Bibliotheken gefunden" bash -c '! ldd "$1" | grep -q "not found"' _ /usr/bin/$p
done
# shared-mime-info's trigger rebuilds the MIME database from /usr/share/mime/packages.
check "MIME-Datenbank kennt *.d83 (Trigger)" grep -q '^[0-9]*:application/x-gaeb90:\*\.d83$' /usr/share/mime/globs2
if command -v update-desktop-database >/dev/null; then
  check "Desktop-Datenbank nennt lvtab.desktop (Trigger)" grep -q 'application/x-gaeb90=.*lvtab\.desktop' /usr/share/applications/mimeinfo.cache
else
  echo "  Hinweis: desktop-file-utils nicht installiert; die Desktop-Datenbank wird hier nicht geprüft."
fi

echo "== lvtab (installiert): Beispiel-Ausschreibung -> Arbeitsmappe"
rc=0
(cd "$tmp" && /usr/bin/lvtab --batch -o "$tmp/ausschreibung.xlsx" "$root/examples/ausschreibung.d83") || rc=$?
check "lvtab --batch: Rückgabewert 0 (war $rc)" test "$rc" -eq 0
check "Arbeitsmappe ist ein Zip mit xl/workbook.xml und xl/worksheets/" python3 - "$tmp/ausschreibung.xlsx" <<'PY'
import sys, zipfile
try:
    z = zipfile.ZipFile(sys.argv[1])
except (OSError, zipfile.BadZipFile):
    sys.exit(1)
names = z.namelist()
sys.exit(0 if z.testzip() is None and "xl/workbook.xml" in names
         and any(n.startswith("xl/worksheets/sheet") for n in names) else 1)
PY

echo "== lvbid (installiert)"
rc=0; out=$(/usr/bin/lvbid --help 2>&1) || rc=$?
check "lvbid --help: Rückgabewert 0 (war $rc)" test "$rc" -eq 0
check "lvbid --help zeigt den Aufruf" grep -q 'lvbid --batch' <<<"$out"
rc=0
/usr/bin/lvbid --batch "$root/examples/angebot_bepreist.xlsx" --bezeichnung "Neubau Grundschule Lindenweg" \
  --auftraggeber "Gemeinde Musterstadt" --bieter "Bau GmbH Beispiel" --zeile 10 -o "$tmp/angebot.d84" || rc=$?
check "lvbid --batch: Rückgabewert 0 (war $rc)" test "$rc" -eq 0
check "Angebot angebot.d84 geschrieben" test -s "$tmp/angebot.d84"

echo "== Entfernen: apt-get remove lvtab"
$sudo apt-get remove -y lvtab
installed_here=0
check "dpkg: lvtab nicht mehr installiert" bash -c '! dpkg-query -W -f="\${Status}" lvtab 2>/dev/null | grep -q "install ok installed"'
check "/usr/bin/lvtab entfernt" test ! -e /usr/bin/lvtab
check "MIME-Datenbank ohne GAEB-Typen (Trigger)" bash -c '! grep -q "application/x-gaeb90" /usr/share/mime/globs2'

if [ "$failures" -ne 0 ]; then
  echo "check_deb: $failures Prüfung(en) fehlgeschlagen."
  exit 1
fi
echo "check_deb: alles in Ordnung ($(basename "$deb"))."
