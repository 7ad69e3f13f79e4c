#!/usr/bin/env bash
# Debian 12's own Node.js 18 beside whatever `node` the machine has: unpacks
# bookworm's nodejs and libnode108 packages of the newest 18.x into PREFIX
# (once), then runs COMMAND with TREESHEET_NODE naming that node, which the
# engine checks run on. For example
#   scripts/node18.sh build/node18 tests/engines/run.sh pixi_spritesheet.mjs build/treesheet
# The machine's own node and npm stay as they are. The JavaScript parts that
# Debian's node loads from /usr/share/nodejs (acorn, cjs-module-lexer,
# undici) come as the Debian packages they are (scripts/install-deps.sh test).
set -euo pipefail
if (($# < 2)); then
  echo "usage: $0 PREFIX COMMAND [ARGUMENT...]" >&2
  exit 2
fi
prefix=$(mkdir -p "$1" && cd "$1" && pwd)
shift
node=$prefix/node

for builtin in cjs-module-lexer/lexer.js undici/undici-fetch.js acorn/dist/acorn.js; do
  if [[ ! -f /usr/share/nodejs/$builtin ]]; then
    echo "Debian's Node.js 18 needs /usr/share/nodejs/$builtin: run scripts/install-deps.sh test" >&2
    exit 1
  fi
done

# ctest may start several of these at once: one unpacks, the others wait.
exec 9>"$prefix/.lock"
flock 9
if [[ ! -x $node ]]; then
  newest_18() { apt-cache madison nodejs | awk '$3 ~ /^18\./ { print $3; exit }'; }
  version=$(newest_18)
  if [[ -z $version ]]; then
    # A machine whose package lists were never fetched knows no version yet.
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    version=$(newest_18)
  fi
  if [[ -z $version ]]; then
    echo "apt knows no Node.js 18 package: this needs Debian 12's package sources" >&2
    exit 1
  fi
  echo "unpacking Debian's nodejs $version into $prefix" >&2
  download=$(mktemp -d)
  trap 'rm -rf "$download"' EXIT
  if ! (cd "$download" && apt-get download -qq "nodejs=$version" "libnode108=$version") >"$download/log" 2>&1; then
    cat "$download/log" >&2
    exit 1
  fi
  for deb in "$download"/nodejs_*.deb "$download"/libnode108_*.deb; do
    dpkg-deb -x "$deb" "$prefix/root"
  done
  library=$(dirname "$(find "$prefix/root/usr/lib" -name 'libnode.so.108' | head -n 1)")
  # The node program finds its library here; nothing else sees the path.
  # shellcheck disable=SC2016 # the wrapper expands LD_LIBRARY_PATH when it runs
  printf '#!/bin/sh\nLD_LIBRARY_PATH="%s${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" exec "%s" "$@"\n' \
    "$library" "$prefix/root/usr/bin/node" >"$node.new"
  chmod +x "$node.new"
  "$node.new" -e 'process.exit(process.versions.node.startsWith("18.") ? 0 : 1)' ||
    { echo "the unpacked node is not Node.js 18" >&2; exit 1; }
  mv "$node.new" "$node"
fi
exec 9>&-

export TREESHEET_NODE=$node
exec "$@"
