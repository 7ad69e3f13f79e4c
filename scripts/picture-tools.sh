# What the scripts that draw the pictures in docs/ share, sourced by them
# after `set -euo pipefail` from the project's root with $tool (the script's
# name, for its messages) and $exe (the program) set: checks the program and
# ImageMagick, makes the scratch folder $t (gone on exit), and gives the
# grass colour and label().
[ -x "$exe" ] || { echo "$tool: $exe is not an executable (build first)" >&2; exit 2; }
command -v convert >/dev/null || { echo "$tool: needs ImageMagick (apt-get install imagemagick)" >&2; exit 2; }
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
grass='#7a9a4a'
font=$(fc-match -f '%{file}' sans 2>/dev/null || true)
label() {  # label IN OUT TEXT: a dark strip with TEXT above IN
  local args=()
  [ -n "$font" ] && [ -f "$font" ] && args=(-font "$font" -fill white -pointsize 14 -annotate +6+3 "$3")
  convert "$1" -gravity northwest -background '#202020' -splice 0x22 "${args[@]}" "$2"
}
