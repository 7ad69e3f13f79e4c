#!/usr/bin/env bash
# Builds the WebAssembly module and the playground into build-web/:
# treesheet.mjs (the module, the wasm inside it), index.html with its
# script and style, and npm/, the module's npm package (with its types).
# Installs what it needs from Debian first: emscripten, CMake, Ninja and the
# header-only TOML and JSON libraries.
set -euo pipefail
# TREESHEET_WEB_OUT names another folder to write (relative to where the
# script is run from); made absolute, as the configure step needs it.
out=${TREESHEET_WEB_OUT:-$(dirname "$0")/build-web}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$(dirname "$0")"

scripts/install-deps.sh web
# Debian's emscripten runs its JavaScript tools with Node.js and looks for
# their packages in Debian's folder, which a Node.js from elsewhere lacks.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The header-only libraries, and no other system header, for the module.
headers=$out/cmake/header-only
mkdir -p "$headers"
ln -sfn /usr/include/toml++ "$headers/toml++"
ln -sfn /usr/include/nlohmann "$headers/nlohmann"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
emcmake cmake -S web -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON "${launcher[@]}" \
  -DTREESHEET_HEADER_ONLY_DIR="$headers" >/dev/null
cmake --build "$out/cmake"

# The module: emscripten's loader, the version and the shipped styles' text,
# then the API on top of them as an ES module.
version=$(sed -n 's/^project(treesheet VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
styles=$(sed -n 's/^set(TREESHEET_STYLE_NAMES \(.*\))$/\1/p' CMakeLists.txt)
{
  echo "// treesheet $version: procedurally painted tree sprite sheets, as a WebAssembly module."
  cat "$out/cmake/treesheet_core.js"
  echo
  echo "const kTreesheetVersion = '$version';"
  echo "const kShippedStyles = {"
  for name in $styles; do
    node -e 'const fs = require("fs"); process.stdout.write(`  ${JSON.stringify(process.argv[1])}: ${JSON.stringify(fs.readFileSync(process.argv[2], "utf8"))},\n`)' \
      "$name" "styles/$name.toml"
  done
  echo "};"
  cat web/treesheet_api.js
} >"$out/treesheet.mjs"
cp web/index.html web/playground.js web/playground.css web/png_encoder.js "$out/"
# The npm package of the module: npm pack "$out/npm" makes its tarball.
node web/npm/make_package.mjs "$out/treesheet.mjs" "$version" "$out/npm"
echo "Wrote $out/treesheet.mjs, $out/index.html and the npm package $out/npm" >&2
