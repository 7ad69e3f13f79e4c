#!/usr/bin/env bash
# Installs the Debian packages treesheet needs to build, test and benchmark,
# asking apt only when something is missing. The engine checks need Chromium
# (driven headless, with its own fonts so pages render without an X server)
# and Node.js with npm; Node.js comes from Debian only when no `node` exists,
# so a Node.js installed another way is left as it is.
set -euo pipefail

packages=(
  g++ clang-14 libclang-rt-14-dev cmake ninja-build pkg-config
  libpng-dev zlib1g-dev libsdl2-dev libx11-dev libcli11-dev nlohmann-json3-dev libtomlplusplus-dev
  libgif-dev libimagequant-dev libwebp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps imagemagick pngcheck time
  tiled godot3-server chromium fonts-liberation
  # The install check: the manual page (man, groff) and the zsh and fish completions.
  man-db groff-base zsh fish
  # Tests: the web module's build and checks (./build-web.sh, ctest -L web).
  emscripten
)
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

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
