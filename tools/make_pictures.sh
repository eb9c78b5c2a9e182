#!/usr/bin/env bash
# Draws the game's pictures: every assets/pictures/src/NAME.svg becomes NAME.png, at the size the
# SVG gives (its width and height are the picture's largest size on the 1080x1920 canvas). The
# PNGs are committed, so the game never needs this tool; it needs rsvg-convert (librsvg2-bin).
#
#   tools/make_pictures.sh                 writes assets/pictures/NAME.png
#   tools/make_pictures.sh --out DIR       writes DIR/NAME.png instead
#   tools/make_pictures.sh --sheet FILE    also writes a contact sheet: every picture at its own
#                                          size and at half size (as in the smallest window), on
#                                          the board's colour, each with its name
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="$root/assets/pictures/src"
out="$root/assets/pictures"
sheet=""
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out="$2"; shift 2 ;;
    --sheet) sheet="$2"; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "make_pictures: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
done
if ! command -v rsvg-convert >/dev/null; then
  echo "make_pictures: rsvg-convert is missing: install the Debian package librsvg2-bin" >&2
  exit 1
fi

mkdir -p "$out"
names=()
for svg in "$src"/*.svg; do
  name="$(basename "$svg" .svg)"
  rsvg-convert --format=png "$svg" -o "$out/$name.png"
  names+=("$name")
done
echo "make_pictures: ${#names[@]} pictures written to $out"

[ -n "$sheet" ] || exit 0

# The sheet is itself an SVG that places the PNGs; rsvg only reads pictures beside the SVG, so it
# is put together in a scratch folder.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
size() {  # width and height attributes of an SVG's root element
  sed -n 's/.*<svg[^>]* width="\([0-9]*\)" height="\([0-9]*\)".*/\1 \2/p' "$1" | head -n1
}
x=20 y=20 rowH=0 sheetW=1800 body=""
for name in "${names[@]}"; do
  cp "$out/$name.png" "$work/"
  read -r w h < <(size "$src/$name.svg")
  cellW=$((w + w / 2 + 60))
  [ "$cellW" -lt 390 ] && cellW=390  # room for the name
  cellH=$((h + 50))
  if [ $((x + cellW)) -gt "$sheetW" ] && [ "$x" -gt 20 ]; then
    x=20; y=$((y + rowH + 20)); rowH=0
  fi
  body+="<image x=\"$x\" y=\"$((y + 40))\" width=\"$w\" height=\"$h\" href=\"$name.png\"/>"
  body+="<image x=\"$((x + w + 20))\" y=\"$((y + 40))\" width=\"$((w / 2))\" height=\"$((h / 2))\" href=\"$name.png\"/>"
  body+="<text x=\"$x\" y=\"$((y + 28))\" font-family=\"DejaVu Sans\" font-size=\"24\" fill=\"#c8d6e5\">$name ${w}x${h}</text>"
  x=$((x + cellW + 20))
  [ "$cellH" -gt "$rowH" ] && rowH=$cellH
done
sheetH=$((y + rowH + 20))
cat >"$work/sheet.svg" <<EOF
<svg xmlns="http://www.w3.org/2000/svg" width="$sheetW" height="$sheetH">
<rect width="100%" height="100%" fill="#1b2a49"/>
$body
</svg>
EOF
rsvg-convert --format=png "$work/sheet.svg" -o "$sheet"
echo "make_pictures: contact sheet written to $sheet"
