#!/usr/bin/env bash
# Installs the Debian packages treesheet needs, asking apt only when
# something is missing:
#   install-deps.sh        what building and running the program need
#   install-deps.sh test   that, and what the tests, fuzzers, benchmarks and
#                          the checks in real engines and editors need
#   install-deps.sh web    what ./build-web.sh needs for the WebAssembly module
# Node.js comes from Debian only when no `node` exists, so a Node.js
# installed another way is left as it is.
set -euo pipefail

# The compiler, the build tools and the libraries the program and its two
# modules (window, preview) link. One package a line.
build_packages=(
  g++
  cmake
  ninja-build
  pkg-config
  libpng-dev
  zlib1g-dev
  libsdl2-dev
  libcli11-dev
  nlohmann-json3-dev
  libtomlplusplus-dev
  libgif-dev
  libimagequant-dev
  libwebp-dev
  # the smaller PNG compressions (--png-compression)
  libdeflate-dev
  libzopfli-dev
)

# The tests and what they drive. One package a line, grouped by use.
test_packages=(
  # GoogleTest, GoogleMock, Google Benchmark
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  # clang and its sanitizer and libFuzzer runtimes: the sanitizer legs and the fuzzers
  clang-14
  libclang-rt-14-dev
  # a private X server, the X headers and the tools that look at and click the window
  libx11-dev
  xvfb
  xauth
  xdotool
  x11-utils
  x11-apps
  imagemagick
  pngcheck
  time
  # the PNG benchmark compares the compressions with these optimisers
  optipng
  zopfli
  # editors and engines that load the sheets: Godot 3 headless to import and
  # load, and with its renderer (on Mesa's llvmpipe under Xvfb) to light them
  tiled
  godot3-server
  godot3
  love
  # protobuf's text-format parser and its .proto reader: the Defold tile source read back
  libprotobuf-dev
  libprotoc-dev
  # headless Chromium for Phaser, with fonts so pages render without an X server
  chromium
  fonts-liberation
  # the install check: the manual page (man, groff) and the bash, zsh and fish completions
  man-db
  groff-base
  bash-completion
  zsh
  fish
  # what Debian's Node.js 18 loads from /usr/share/nodejs (scripts/node18.sh)
  node-acorn
  node-cjs-module-lexer
  node-undici
)

# The WebAssembly module: emscripten, the build tools and the header-only
# libraries it compiles in.
web_packages=(emscripten cmake ninja-build libtomlplusplus-dev nlohmann-json3-dev)

case ${1:-build} in
  build) packages=("${build_packages[@]}") ;;
  web) packages=("${web_packages[@]}") ;;
  test)
    # the web module too: the tests build it and check it under Node.js and in Chromium
    packages=("${build_packages[@]}" "${test_packages[@]}" "${web_packages[@]}")
    command -v node >/dev/null 2>&1 || packages+=(nodejs npm)
    ;;
  *)
    echo "usage: $0 [build|test|web]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
