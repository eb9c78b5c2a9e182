#!/usr/bin/env bash
# Draws the region flags the boards, the lobby and the share offer show: every two-letter region
# of Debian's iso-flags-svg (public domain, /usr/share/iso-flags-svg/country-4x3) becomes
# assets/pictures/flags/CODE.png at 160x120, the largest a flag is drawn on the 1080x1920 canvas,
# so no flag is ever blown up. ZZ, the unknown region, has no flag. The PNGs are committed, so the
# game never needs this tool; it needs rsvg-convert (librsvg2-bin) and iso-flags-svg.
#
#   tools/make_flags.sh              writes assets/pictures/flags/CODE.png
#   tools/make_flags.sh --out DIR    writes DIR/CODE.png instead
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="/usr/share/iso-flags-svg/country-4x3"
out="$root/assets/pictures/flags"
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out="$2"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "make_flags: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
done
if ! command -v rsvg-convert >/dev/null; then
  echo "make_flags: rsvg-convert is missing: install the Debian package librsvg2-bin" >&2
  exit 1
fi
if [ ! -d "$src" ]; then
  echo "make_flags: $src is missing: install the Debian package iso-flags-svg" >&2
  exit 1
fi
mkdir -p "$out"
n=0
for svg in "$src"/[a-z][a-z].svg; do
  code="$(basename "$svg" .svg)"
  [ "$code" = zz ] && continue
  rsvg-convert --format=png --width=160 --height=120 "$svg" -o "$out/$code.png"
  n=$((n + 1))
done
echo "make_flags: $n flags written to $out"
