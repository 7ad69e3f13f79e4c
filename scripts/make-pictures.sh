#!/usr/bin/env bash
# Regenerates the pictures in docs/: the same trees in the default and the
# pixel look at 16, 24, 32 and 48 px side by side, every shipped style in the
# pixel look, a sheet of mixed species in both looks and each species alone,
# a few trees through every variant, scaled up without smoothing onto grass;
# and an animated preview of a hit and a fall.
# usage: scripts/make-pictures.sh [TREESHEET] (default: build/treesheet); needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/treesheet}
tool=make-pictures
. scripts/picture-tools.sh

# Default and pixel look, seed 2026, six trees a size; every size scaled to 96 px cells.
rows=()
for n in 16 24 32 48; do
  scale=$((9600 / n))
  for look in default pixel; do
    "$exe" --headless --seed 2026 --columns 6 --rows 1 --cell-size "$n" --look "$look" -o "$t/$look$n.png"
    convert "$t/$look$n.png" -background "$grass" -flatten -filter point -resize "$scale%" "$t/$look$n-big.png"
    label "$t/$look$n-big.png" "$t/$look$n-row.png" "$n px, --look $look"
  done
  convert "$t/default$n-row.png" "$t/pixel$n-row.png" -background '#202020' -splice 8x0 +append "$t/both$n.png"
  rows+=("$t/both$n.png")
done
convert "${rows[@]}" -background '#202020' -append docs/pixel-look-sizes.png

# Each shipped style (and the built-in one) in the pixel look at 32 px, cells shown 3x.
rows=()
for style in built-in winter cherry-blossom dry-summer dark-forest; do
  args=()
  [ "$style" = built-in ] || args=(--style "styles/$style.toml")
  "$exe" --headless --seed 2026 --columns 8 --rows 1 --cell-size 32 --look pixel "${args[@]}" -o "$t/$style.png"
  convert "$t/$style.png" -background "$grass" -flatten -filter point -resize 300% "$t/$style-big.png"
  label "$t/$style-big.png" "$t/$style-row.png" "$style, --look pixel, 32 px"
  rows+=("$t/$style-row.png")
done
convert "${rows[@]}" -background '#202020' -append docs/pixel-look-styles.png
# A sheet of mixed species in both looks side by side, 32 px cells shown 3x.
for look in default pixel; do
  "$exe" --headless --seed 2026 --columns 8 --rows 3 --cell-size 32 --species random --look "$look" -o "$t/mixed-$look.png"
  convert "$t/mixed-$look.png" -background "$grass" -flatten -filter point -resize 300% "$t/mixed-$look-big.png"
  label "$t/mixed-$look-big.png" "$t/mixed-$look-row.png" "--species random --look $look, 32 px"
done
convert "$t/mixed-default-row.png" "$t/mixed-pixel-row.png" -background '#202020' -splice 8x0 +append docs/species-mixed.png

# Each species alone, a row of six at 24 and 48 px in both looks, cells shown
# at 96 px, so the smallest trees can be told apart too.
rows=()
for species in broadleaf conifer birch palm bush dead; do
  parts=()
  for n in 24 48; do
    scale=$((9600 / n))
    for look in default pixel; do
      "$exe" --headless --seed 2026 --columns 6 --rows 1 --cell-size "$n" --species "$species" --look "$look" -o "$t/$species$n$look.png"
      convert "$t/$species$n$look.png" -background "$grass" -flatten -filter point -resize "$scale%" "$t/$species$n$look-big.png"
      label "$t/$species$n$look-big.png" "$t/$species$n$look-row.png" "$species, $n px, --look $look"
      parts+=("$t/$species$n$look-row.png")
    done
  done
  convert "${parts[@]}" -background '#202020' -splice 8x0 +append "$t/$species-all.png"
  rows+=("$t/$species-all.png")
done
convert "${rows[@]}" -background '#202020' -append docs/species-each.png
# A few trees of mixed species through every variant at 32 px, a tree's row
# of states each, shown 3x; and an animated preview of a hit and a fall.
"$exe" --headless --seed 2026 --columns 4 --rows 1 --cell-size 32 --species random --variants all -o "$t/variants.png"
convert "$t/variants.png" -background "$grass" -flatten -filter point -resize 300% "$t/variants-big.png"
label "$t/variants-big.png" docs/variants-all.png \
  "--variants all, 32 px: spring summer autumn winter, sapling young grown, stump felled, hit (4), fall (6)"
"$exe" --headless --seed 2026 --columns 4 --rows 1 --cell-size 48 --species random --variants hit,fall --fps 8 \
  -o "$t/hit-fall.png" --preview docs/variants-hit-fall.gif
echo docs/pixel-look-sizes.png docs/pixel-look-styles.png docs/species-mixed.png docs/species-each.png \
  docs/variants-all.png docs/variants-hit-fall.gif
