#!/usr/bin/env bash
# Checks that tools/make_word_lists reproduces the committed assets/words byte for byte.
# Needs the regeneration-only Debian packages wbritish-large, wbritish and wordnet-base; without
# them it says so and exits 0 (skipped). Builds the generator with the release preset unless a
# built make_word_lists is given:  tools/check_words_reproducible.sh [path/to/make_word_lists]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

missing=()
for pkg in wbritish-large wbritish wordnet-base; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "check_words_reproducible: skipped: not installed: ${missing[*]} (needed only to regenerate assets/words)"
  exit 0
fi

tool="${1:-}"
if [ -z "$tool" ]; then
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target make_word_lists >/dev/null)
  tool="$root/build/release/tools/make_word_lists"
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$tool" --out "$out"

for pkg in wbritish-large wbritish wordnet-base; do
  echo "  $pkg $(dpkg-query -W -f='${Version}' "$pkg")"
done
# The block lists are the generator's input, not its output.
if diff -r --brief --exclude=README.md --exclude=blocklists "$root/assets/words" "$out"; then
  echo "check_words_reproducible: assets/words is reproduced byte for byte"
else
  echo "check_words_reproducible: FAILED: the generator no longer reproduces assets/words."
  echo "  Compare the package versions above with assets/words/README.md, or regenerate with"
  echo "  'cmake --build --preset release --target regenerate_words' and commit the change on purpose."
  exit 1
fi
