#!/bin/sh
# The performance table: every conversion and bid benchmark, each against its
# floor in the same run, in one Markdown table with the budgets.
#
#   bench/report.sh [--runs N] [--bin FOLDER]
#     --runs N      alternating runs per row (ours, floor, ours, floor, …), the
#                   median of each; default 9: on a shared virtual machine
#                   a noisy spell of some seconds can tip a median of 5
#     --bin FOLDER  where bench_convert and bench_bid are (default build/bench)
#   LV_BENCH_POSITIONS / LV_BENCH_ROWS  other sizes, e.g. "1000 10000" (quick looks)
#   LV_BENCH_CPU  the processor every run is pinned to (default 0): on a
#                 virtual machine processors need not be equally fast, and
#                 a run and its floor must share one
#
# Floors (see the benchmarks' header comments):
#   conversion: reading the file (GAEB 2000: and splitting it into lines;
#     GAEB DA XML: and parsing it with pugixml) and saving the conversion's
#     cells, formats, columns, row outline, page setup, window and document
#     properties with libxlsxwriter alone; the same sheet XML as ours.
#   bid: unzipping the priced sheet and its shared strings and parsing both
#     with expat in one streaming pass each, resolving every cell's value.
#   carrying prices (lvtab --preise-aus): the same GAEB 90 conversion alone;
#     the old workbook's table may add to the conversion's memory budget.
# Times are those of the measured part of a fresh process per run; the
# ratios and budgets use CPU time (user + system), steadier than wall time on
# a shared machine; wall time stands beside it. Peak memory is the process's
# (for the conversion's floor: what its timed part adds to a fresh process).
# Exit status 1 when a row is over its budget or a measurement failed.
set -eu

runs=9
bin=
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --bin) bin="$2"; shift 2 ;;
    *) echo "Aufruf: bench/report.sh [--runs N] [--bin ORDNER]" >&2; exit 64 ;;
    esac
done
here=$(cd "$(dirname "$0")" && pwd)
[ -n "$bin" ] || bin="$here/../build/bench"
for b in bench_convert bench_bid bench_carry; do
    [ -x "$bin/$b" ] || { echo "$bin/$b fehlt (cmake --build build --target $b)" >&2; exit 2; }
done
positions=${LV_BENCH_POSITIONS:-"1000 10000 100000"}
export LV_BENCH_CPU="${LV_BENCH_CPU:-0}"
rows=${LV_BENCH_ROWS:-"5000 50000 500000"}

work=$(mktemp -d /tmp/lvreport.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
lines="$work/lines.txt"
: >"$lines"

load() { cut -d' ' -f1-3 /proc/loadavg; }
start=$(date '+%Y-%m-%d %H:%M')
load0=$(load)
for f in 90 2000 xml; do
    # shellcheck disable=SC2086
    "$bin/bench_convert" --table --runs "$runs" --format "$f" $positions >>"$lines" || true
done
for f in d84 p84 x84; do
    # shellcheck disable=SC2086
    "$bin/bench_bid" --table --runs "$runs" --format "$f" --folder "$work" $rows >>"$lines" || true
done
# shellcheck disable=SC2086
"$bin/bench_carry" --table --runs "$runs" $positions >>"$lines" || true
load1=$(load)

cpu=$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)
echo "Stand $start; $(nproc) Kerne, $cpu; alle Läufe auf Prozessor $LV_BENCH_CPU; Last vorher $load0, nachher $load1"
echo "Median von $runs abwechselnden Läufen; Verhältnis und Budget nach CPU-Zeit (Wandzeit in Klammern)."
echo
awk '
function num(x, d) { s = sprintf("%." d "f", x); sub(/\./, ",", s); return s }
function mb(kb) { return sprintf("%.0f", kb / 1024) }
BEGIN {
    name["convert 90"] = "GAEB 90"; name["convert 2000"] = "GAEB 2000"; name["convert xml"] = "GAEB DA XML"
    name["carry 90"] = "Preise übernehmen (GAEB 90)"
    name["bid d84"] = "Angebot .d84"; name["bid p84"] = "Angebot .p84"; name["bid x84"] = "Angebot .x84"
    print "| Format | Umfang | unsere Zeit s | Untergrenze s | Verhältnis | unsere Spitze MB | Untergrenze Spitze MB | Budget | |"
    print "|---|---:|---:|---:|---:|---:|---:|---|---|"
    bad = 0
}
{
    key = $1 " " $2
    unit = $1 == "bid" ? " Zeilen" : " Positionen"
    s = $3; out = ""
    while (length(s) > 3) { out = "." substr(s, length(s) - 2) out; s = substr(s, 1, length(s) - 3) }
    size = s out unit
    if ($4 == "FEHLER") { print "| " name[key] " | " size " | Messung fehlgeschlagen | | | | | | **FEHLER** |"; bad = 1; next }
    cw = $4; cc = $5; cp = $6; fw = $7; fc = $8; fp = $9
    ratio = fc > 0 ? cc / fc : 0
    wratio = fw > 0 ? cw / fw : 0
    maxr = $1 == "bid" ? 1.5 : $1 == "carry" ? 1.3 : ($2 == "2000" ? 1.5 : 1.2)
    budget = "≤ " num(maxr, 1) " ×"
    over = ""
    if (ratio > maxr) over = "Zeit"
    if ($1 == "carry" && $3 >= 100000) {
        # the budget of the conversion plus the table of the old workbook
        budget = budget ", ≤ 300 MB + alte Tabelle (" mb($11) " MB)"
        if (cp > 300 * 1024 + $11) over = over (over ? ", " : "") "Speicher"
    } else if ($1 == "carry") {
    } else if ($1 == "convert" && $2 == "xml") {
        budget = budget ", ≤ 2 × Speicher"
        if (cp > 2 * fp) over = over (over ? ", " : "") "Speicher"
    } else if ($1 == "convert" && $3 >= 100000) {
        budget = budget ", ≤ 300 MB"
        if (cp > 300 * 1024) over = over (over ? ", " : "") "Speicher"
    }
    if (over) bad = 1
    printf "| %s | %s | %s (%s) | %s (%s) | %s (%s) | %s | %s | %s | %s |\n", name[key], size, num(cc, 3), num(cw, 3),
           num(fc, 3), num(fw, 3), num(ratio, 2), num(wratio, 2), mb(cp), mb(fp), budget, over ? "**über: " over "**" : "ok"
}
END { exit bad }
' "$lines"
