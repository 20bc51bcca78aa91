#!/usr/bin/env bash
# End to end: the fonts of the wine prefixes our scripts make
# (ebook_wine_prefix), as the readers meet them. Wine has none of Times New
# Roman, Arial and Courier New, and without help sets all three in a sans
# face; the prefix sets them in their metric twins. Checked through the
# reader's own code: every page of the sample book, typeset in the system's
# fonts, composed by reader-render
# with wine's font trace, every font the reader asks for in Times New Roman
# comes out in Liberation Serif, in Courier New in Liberation Mono, in Arial
# in Liberation Sans (the book has body text, notes in a typewriter face
# and headings). And windows' title-bar buttons, drawn in Marlett, get
# Marlett (else they show as "0 1 r").
#
#   tests/print/e2e_reader_fonts.sh      (after the win32 build)
set -uo pipefail
root=${EBOOK_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
. "$root/tests/print/print_lib.sh"
win32=$(cd "${EBOOK_WIN32:-$root/build/win32}" 2>/dev/null && pwd) || die "missing build folder ${EBOOK_WIN32:-$root/build/win32}"
render="$win32/tools/readerrender/reader-render.exe"
pagorix="$win32/host-pagorix/tools/pagorix-pack/pagorix-pack"
for f in "$pagorix" "$render"; do
  [ -f "$f" ] || die "missing $f (build the win32 preset first)"
done
work="$win32/e2e-reader-fonts"
rm -rf "$work"
mkdir -p "$work"
i686-w64-mingw32-gcc -O1 -Wall -o "$work/print_probe.exe" "$root/tests/print/print_probe_win.c" \
  -lwinspool -lgdi32 || die "cannot build print_probe.exe"
# The sample set in the system's fonts (its own build draws glyph pictures,
# which ask for no font).
book="$work/system.bin"
"$pagorix" build "$root/samples/reader" -o "$book" --text system >/dev/null \
  || die "cannot typeset the sample with --text system"
export WINEPREFIX="$work/wine"
ebook_wine_prefix "$WINEPREFIX"

# The faces chosen, as "asked for<TAB>given" lines, from a font trace: each
# request names a font, and is answered by a face chosen for it or by the
# font chosen before for the same request.
faces() {
  sed -n 's/^[0-9a-f]*:trace:font:\(font_SelectFont L".*", h=.*\|select_font Chosen: L"[^"]*"\|select_font returning cached\).*/\1/p' "$1" \
    | awk '
        /^font_SelectFont/ { req = $0; name = $0; sub(/^font_SelectFont L"/, "", name); sub(/", h=.*/, "", name); next }
        /Chosen/ { face = $0; sub(/^select_font Chosen: L"/, "", face); sub(/"$/, "", face); got[req] = face; print name "\t" face; next }
        /cached/ && (req in got) { print name "\t" got[req] }'
}

pages=$("$pagorix" info "$book" | sed -n 's/^pages: *\([0-9]*\).*/\1/p')
[ -n "$pages" ] && [ "$pages" -gt 0 ] || die "cannot read the number of pages of $book"
# A few at a time: each is a wine start of its own.
compose_traced() { # PAGE
  WINEDEBUG=-all,trace+font wine "$render" "$(winepath -w "$book")" "$1" "$(winepath -w "$work/page-$1.ppm")" \
    >/dev/null 2>"$work/trace-$1.log" || echo "$1" >>"$work/failed-pages"
}
for ((p = 0; p < pages; p++)); do
  compose_traced "$p" &
  [ $(((p + 1) % ${EBOOK_JOBS:-4})) -ne 0 ] || wait
done
wait
for ((p = 0; p < pages; p++)); do
  grep -qx "$p" "$work/failed-pages" 2>/dev/null && fail "reader-render cannot compose page $p"
  faces "$work/trace-$p.log" >>"$work/faces.tsv"
done
echo "composed $pages pages"
for pair in "Times New Roman=Liberation Serif" "Courier New=Liberation Mono" "Arial=Liberation Sans"; do
  asked=${pair%%=*} want=${pair#*=}
  n=$(awk -F'\t' -v a="$asked" '$1 == a' "$work/faces.tsv" | wc -l)
  if [ "$n" -eq 0 ]; then
    fail "the reader never asked for $asked"
    continue
  fi
  other=$(awk -F'\t' -v a="$asked" -v w="$want" '$1 == a && index($2, w) != 1 { print $2 }' "$work/faces.tsv" | sort -u | paste -sd,)
  check "$asked ($n fonts) comes out as $want" "" "$other"
done
check "the title-bar buttons' font" "face=Marlett=Marlett" \
  "$(cd "$work" && wine print_probe.exe face Marlett 2>/dev/null | tr -d '\r')"

[ "$fails" -eq 0 ] && echo "e2e reader fonts: all passed" || echo "e2e reader fonts: $fails failed"
exit "$fails"
