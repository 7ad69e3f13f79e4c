#!/usr/bin/env bash
# Regenerates the pictures in docs/: the same trees in the default and the
# pixel look at 16, 24, 32 and 48 px side by side, every shipped style in the
# pixel look, a sheet of mixed species in both looks and each species alone,
# scaled up without smoothing onto grass; the README's first picture, pixel
# trees of every species at 16 to 48 px; and, given an earlier build of the
# program, its pixel trees beside this one's.
# usage: scripts/make-pictures.sh [TREESHEET [EARLIER_TREESHEET]] (default: build/treesheet); needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/treesheet}
earlier=${2:-}
tool=make-pictures
. scripts/picture-tools.sh

# The README's first picture: two pixel trees of each species at 16, 24, 32
# and 48 px with their contact shadows, every size scaled to 96 px cells.
rows=()
for n in 16 24 32 48; do
  scale=$((9600 / n))
  parts=()
  for species in broadleaf conifer birch palm bush dead; do
    "$exe" --headless --seed 2026 --columns 2 --rows 1 --cell-size "$n" --species "$species" --look pixel \
      --shadow contact -o "$t/first-$species$n.png"
    parts+=("$t/first-$species$n.png")
  done
  convert "${parts[@]}" +append +repage -background "$grass" -flatten -filter point -resize "$scale%" "$t/first$n-big.png"
  label "$t/first$n-big.png" "$t/first$n-row.png" "$n px: broadleaf, conifer, birch, palm, bush, dead"
  rows+=("$t/first$n-row.png")
done
convert "${rows[@]}" -background '#202020' -append +repage docs/pixel-trees.png
made=(docs/pixel-trees.png)

# Before and after: the earlier build's pixel look above this one's, the same
# seed of mixed species at 16, 32 and 48 px, every size scaled to 96 px cells.
if [ -n "$earlier" ]; then
  [ -x "$earlier" ] || { echo "$tool: $earlier is not an executable" >&2; exit 2; }
  rows=()
  for n in 16 32 48; do
    scale=$((9600 / n))
    for which in before after; do
      program=$exe
      [ "$which" = before ] && program=$earlier
      "$program" --headless --seed 7 --columns 10 --rows 1 --cell-size "$n" --species random --look pixel \
        -o "$t/$which$n.png"
      convert "$t/$which$n.png" -background "$grass" -flatten -filter point -resize "$scale%" "$t/$which$n-big.png"
      label "$t/$which$n-big.png" "$t/$which$n-row.png" "$n px, $which"
      rows+=("$t/$which$n-row.png")
    done
  done
  convert "${rows[@]}" -background '#202020' -append docs/pixel-look-before-after.png
  made+=(docs/pixel-look-before-after.png)
fi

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
echo "${made[@]}" docs/pixel-look-sizes.png docs/pixel-look-styles.png docs/species-mixed.png docs/species-each.png
