#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a user gets: the
# program with its modules and shipped styles, a manual page man renders
# without warnings and that lists the options --help lists, and completions
# that bash, zsh and fish load and that offer the options and their words.
set -euo pipefail
if (($# != 1)); then
  echo "usage: $0 BUILD_FOLDER" >&2
  exit 2
fi
build=$1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
for tool in man zsh fish; do
  if [ -z "$(command -v "$tool")" ]; then
    echo "the install check needs $tool: run scripts/install-deps.sh" >&2
    exit 1
  fi
done

prefix=$(mktemp -d /tmp/treesheet-install.XXXXXX)
trap 'rm -rf "$prefix" "$prefix.log"' EXIT
# The install's own listing is kept beside it, shown only when it fails.
cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; exit 1; }

man_page=$prefix/share/man/man1/treesheet.1
bash_completion=$prefix/share/bash-completion/completions/treesheet
zsh_completion=$prefix/share/zsh/site-functions/_treesheet
fish_completion=$prefix/share/fish/vendor_completions.d/treesheet.fish
for file in bin/treesheet lib/treesheet/libtreesheet-window.so lib/treesheet/libtreesheet-preview.so \
            share/treesheet/styles/winter.toml "${man_page#$prefix/}" "${bash_completion#$prefix/}" \
            "${zsh_completion#$prefix/}" "${fish_completion#$prefix/}"; do
  [ -f "$prefix/$file" ] || fail "$file was not installed"
done

# The installed program finds its shipped styles and its preview module.
work=$prefix/work
mkdir "$work"
if ! (cd "$work" && "$prefix/bin/treesheet" --headless --style winter --frames 2 --preview sway.gif \
        --width 128 --height 64 -o sheet.png 2>"$work/error"); then
  fail "the installed program failed: $(cat "$work/error")"
fi
[ -s "$work/sheet.png" ] && [ -s "$work/sway.gif" ] || fail "the installed program wrote no sheet and preview"

# The manual renders without a warning and lists the options --help lists,
# short spellings included.
if ! MANWIDTH=100 man --warnings -P cat -l "$man_page" >"$work/page" 2>"$work/warnings"; then
  fail "man could not render the page: $(cat "$work/warnings")"
fi
[ ! -s "$work/warnings" ] || fail "man warns about the page: $(head -3 "$work/warnings")"
grep -q '^EXIT STATUS' "$work/page" || fail "the page has no EXIT STATUS section"
# An option's line starts at the left margin of its list (two spaces in the
# help, seven in the page); its description, indented deeper, may also
# start with an option's name.
options_in() { grep -oE '^ {1,8}(-[a-zA-Z], ?)?--[a-z-]+' | tr -d ' ' | tr ',' '\n' | sort; }
"$prefix/bin/treesheet" --help | options_in >"$work/help_options"
sed -n '/^OPTIONS/,/^EXIT STATUS/p' "$work/page" | options_in >"$work/page_options"
[ "$(wc -l <"$work/help_options")" -ge 30 ] || fail "--help lists only $(wc -l <"$work/help_options") options"
diff "$work/help_options" "$work/page_options" >"$work/options_diff" ||
  fail "--help and the manual list different options: $(tr '\n' ' ' <"$work/options_diff")"

# bash: the completion loads, completes option names and a word option's words.
bash_complete() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _treesheet; ((${#COMPREPLY[@]})) && printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
    _ "$bash_completion" "$@"
}
[ "$(bash -c 'source "$1"; complete -p treesheet' _ "$bash_completion")" = "complete -F _treesheet treesheet" ] ||
  fail "bash does not complete treesheet with the loaded script"
[ "$(bash_complete treesheet --pal)" = "--palette --palette-file " ] ||
  fail "bash completes --pal to: $(bash_complete treesheet --pal)"
layouts=$(bash_complete treesheet --layout '')
for word in random scatter disc cone; do
  [[ " $layouts" == *" $word "* ]] || fail "bash does not offer '$word' after --layout: $layouts"
done
[ "$(bash_complete treesheet --layout = co)" = "cone " ] || fail "bash does not complete --layout=co to cone"
[[ "$(bash_complete treesheet --style '')" == *"winter "* ]] || fail "bash does not offer the shipped styles after --style"
[ "$(bash_complete treesheet --seed '')" = "" ] || fail "bash offers words for a number"

# zsh: the script parses and compinit registers it for the program.
zsh -n "$zsh_completion" || fail "zsh cannot parse its completion"
zsh -f -c 'fpath=("$1" $fpath); autoload -U compinit; compinit -u -D; [[ $_comps[treesheet] == _treesheet ]]' \
  _ "$(dirname "$zsh_completion")" || fail "zsh's compinit does not take the completion for treesheet"

# fish: the script parses and lists the options with their descriptions.
fish -n "$fish_completion" || fail "fish cannot parse its completion"
fish_options=$(fish -c 'source $argv[1]; complete -C "treesheet --"' "$fish_completion" | cut -f1 | sort)
[ "$fish_options" = "$(grep -- '^--' "$work/help_options")" ] ||
  fail "fish lists other options than --help: $(echo "$fish_options" | tr '\n' ' ')"
[ "$(fish -c 'source $argv[1]; complete -C "treesheet --pal"' "$fish_completion" | cut -f1 | tr '\n' ' ')" = \
  "--palette --palette-file " ] || fail "fish does not complete --pal to --palette and --palette-file"
blob_shapes=$(fish -c 'source $argv[1]; complete -C "treesheet --blob-shape "' "$fish_completion")
grep -q '^tilted' <<<"$blob_shapes" || fail "fish does not offer the blob shapes after --blob-shape"

if ((failures > 0)); then
  echo "$failures install checks failed" >&2
  exit 1
fi
echo "installed program, manual and completions checked"
