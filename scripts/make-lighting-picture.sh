#!/usr/bin/env bash
# Regenerates docs/lighting.png: six trees in each look, as the sheet, its
# normal map, the sheet lit through the normal map from the left and from the
# right (Lambert, with a little ambient light), and with --shadow baked, on
# grass; and docs/contact-shadow.png: pixel trees of every species without and
# with --shadow contact, on grass.
# usage: scripts/make-lighting-picture.sh [TREESHEET] (default: build/treesheet); needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/treesheet}
tool=make-lighting-picture
. scripts/picture-tools.sh
# lit IN NORMALS OUT LX LY: IN's colours times (0.2 + 0.8 max(0, n . l)), l = (LX, LY, 0.5) normalised.
lit() {
  local len
  len=$(awk -v x="$4" -v y="$5" 'BEGIN { printf "%.6f", sqrt(x * x + y * y + 0.25) }')
  convert "$1" "$2" -channel RGB \
    -fx "d = max(0, ((v.r * 2 - 1) * $4 + (v.g * 2 - 1) * $5 + (v.b * 2 - 1) * 0.5) / $len); u * (0.2 + 0.8 * d)" \
    +channel "$3"
}

rows=()
for case in "default 64 200" "pixel 32 400"; do
  read -r look n scale <<<"$case"
  args=(--headless --seed 2026 --columns 6 --rows 1 --cell-size "$n" --look "$look")
  "$exe" "${args[@]}" -o "$t/c.png" --normal-map "$t/n.png"
  "$exe" "${args[@]}" -o "$t/b.png" --shadow baked
  lit "$t/c.png" "$t/n.png" "$t/l.png" -1 0
  lit "$t/c.png" "$t/n.png" "$t/r.png" 1 0
  panel() {  # panel IN NAME BACKGROUND TEXT
    convert "$1" -background "$3" -flatten -filter point -resize "$scale%" "$t/$2-big.png"
    label "$t/$2-big.png" "$t/$2-$look.png" "$4"
    rows+=("$t/$2-$look.png")
  }
  panel "$t/c.png" c "$grass" "--look $look, $n px"
  panel "$t/n.png" n '#303030' "--normal-map"
  panel "$t/l.png" l '#101010' "lit from the left"
  panel "$t/r.png" r '#101010' "lit from the right"
  panel "$t/b.png" b "$grass" "--shadow baked"
done
convert "${rows[@]}" -background '#202020' -append docs/lighting.png

rows=()
# The pixel look's trees stand on a contact shadow unless the style says no.
printf 'contact_shadow = false\n' > "$t/bare.toml"
for shadow in "" contact; do
  args=(--headless --seed 2026 --columns 8 --rows 1 --cell-size 32 --look pixel --species random)
  if [ -n "$shadow" ]; then args+=(--shadow "$shadow"); else args+=(--style "$t/bare.toml"); fi
  "$exe" "${args[@]}" -o "$t/s$shadow.png"
  convert "$t/s$shadow.png" -background "$grass" -flatten -filter point -resize 300% "$t/s$shadow-big.png"
  text="contact_shadow = false"
  [ -n "$shadow" ] && text="--shadow $shadow"
  label "$t/s$shadow-big.png" "$t/s$shadow-row.png" "$text"
  rows+=("$t/s$shadow-row.png")
done
convert "${rows[@]}" -background '#202020' -append docs/contact-shadow.png
echo docs/lighting.png docs/contact-shadow.png
