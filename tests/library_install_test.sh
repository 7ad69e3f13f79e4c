#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks libtreesheet as a user
# gets it: the header, both libraries (the shared one showing only ts_
# functions), pkg-config and the CMake package. The C example is built with
# cc and pkg-config, and with CMake against the shared and the static
# library; each run's sheet and tree must be the program's pixels.
set -euo pipefail
if (($# != 4)); then
  echo "usage: $0 BUILD_FOLDER SOURCE_FOLDER TREESHEET PNG_TO_PAM" >&2
  exit 2
fi
build=$1 source=$2 program=$3 png_to_pam=$4
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
for tool in cc pkg-config cmake cmp; do
  [ -n "$(command -v "$tool")" ] || { echo "the library check needs $tool: run scripts/install-deps.sh" >&2; exit 1; }
done

prefix=$(mktemp -d /tmp/treesheet-library.XXXXXX)
trap 'rm -rf "$prefix" "$prefix.log"' EXIT
# The install's own listing is kept beside it, shown only when it fails.
cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; exit 1; }
work=$prefix/work
mkdir "$work"

for file in include/treesheet.h lib/libtreesheet.a lib/libtreesheet.so lib/pkgconfig/treesheet.pc \
            lib/cmake/treesheet/treesheetConfig.cmake lib/cmake/treesheet/treesheetConfigVersion.cmake; do
  [ -e "$prefix/$file" ] || fail "$file was not installed"
done
exported=$(nm -D --defined-only "$prefix/lib/libtreesheet.so" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$exported" = "ts_atlas_json ts_last_error ts_paint_sheet ts_paint_tree ts_paint_tree_variant ts_settings_free ts_settings_new ts_settings_set ts_sheet_size ts_status_text ts_tree_size " ] ||
  fail "the shared library exports more or less than the ts_ functions: $exported"

# The example, three ways.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046
if ! cc -std=c99 -Wall -Wextra -pedantic -Werror "$source/examples/paint_sheet.c" -o "$work/paint_pkg_config" \
    $(pkg-config --cflags --libs treesheet) -Wl,-rpath,"$prefix/lib" 2>"$work/cc.log"; then
  fail "cc with pkg-config cannot build the example: $(cat "$work/cc.log")"
fi
for kind in shared static; do
  static=OFF
  [ "$kind" = static ] && static=ON
  if ! { cmake -S "$source/examples" -B "$work/cmake-$kind" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
           -DCMAKE_BUILD_TYPE=Release -DTREESHEET_EXAMPLE_STATIC=$static -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" &&
         cmake --build "$work/cmake-$kind"; } >"$work/cmake-$kind.log" 2>&1; then
    fail "CMake cannot build the example against the $kind library: $(tail -20 "$work/cmake-$kind.log")"
  fi
done
# ldd's lists taken whole first: grep -q stops reading at its match, and
# under pipefail the writer's broken pipe would fail the check at random.
static_libraries=$(ldd "$work/cmake-static/paint_sheet")
shared_libraries=$(ldd "$work/cmake-shared/paint_sheet")
[[ $static_libraries == *libtreesheet* ]] && fail "the static build links libtreesheet.so"
[[ $shared_libraries == *"$prefix/lib/libtreesheet.so"* ]] ||
  fail "the shared build does not load the installed libtreesheet.so: $shared_libraries"

# Settings of the example and the program's same sheet and tree (5:2 of an
# 8 x 4 sheet of 48-pixel cells is 384 x 192 pixels).
settings=(cell-size=48 style=winter palette=snowy-pine columns=8 rows=4 alpha-bleed=)
"$program" --headless --seed 2026 --cell-size 48 --style winter --palette snowy-pine --columns 8 --rows 4 --alpha-bleed \
  -o "$work/sheet.png"
"$program" --headless --trees 2026:5:2 --cell-size 48 --style winter --palette snowy-pine --width 384 --height 192 \
  --alpha-bleed -o "$work/tree.png"
"$png_to_pam" "$work/sheet.png" "$work/sheet.pam"
"$png_to_pam" "$work/tree.png" "$work/tree.pam"
for example in "$work/paint_pkg_config" "$work/cmake-shared/paint_sheet" "$work/cmake-static/paint_sheet"; do
  [ -x "$example" ] || continue
  name=$(basename "$(dirname "$example")")-$(basename "$example")
  if ! "$example" 2026 "$work/$name-sheet.pam" "$work/$name-tree.pam" 5 2 "${settings[@]}" >"$work/$name.out" 2>&1; then
    fail "$name failed: $(cat "$work/$name.out")"
    continue
  fi
  grep -q "^libtreesheet [0-9]*\.[0-9]*\.[0-9]*$" "$work/$name.out" || fail "$name does not print the version"
  cmp -s "$work/$name-sheet.pam" "$work/sheet.pam" || fail "$name: the sheet differs from the program's PNG"
  cmp -s "$work/$name-tree.pam" "$work/tree.pam" || fail "$name: the tree differs from the program's --trees square"
done

if ((failures > 0)); then
  echo "$failures library checks failed" >&2
  exit 1
fi
echo "installed libtreesheet: header, libraries, pkg-config and CMake package; the example built three ways paints the program's pixels"
