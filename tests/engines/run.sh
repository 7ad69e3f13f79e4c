#!/usr/bin/env bash
# Runs one engine check, CHECK.mjs, with its arguments (most take the
# treesheet executable). Installs the pinned npm packages into node_modules
# here first, when they are missing or the lockfile has changed since they
# were installed; `run.sh --install` only installs them. The check runs on
# the `node` found first, or on the one TREESHEET_NODE names
# (scripts/node18.sh sets it); the packages are always installed by the
# machine's own npm.
set -euo pipefail
if (($# < 1)); then
  echo "usage: $0 CHECK.mjs [ARGUMENT...] | --install" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
check=$1
shift
node=${TREESHEET_NODE:-node}
if [ -z "$(command -v "$node")" ] || [ -z "$(command -v npm)" ]; then
  echo "the engine checks need Node.js and npm: run scripts/install-deps.sh test" >&2
  exit 1
fi
if ! "$node" -e 'process.exit(Number(process.versions.node.split(".")[0]) >= 18 ? 0 : 1)'; then
  echo "the engine checks need Node.js 18 or newer, found $("$node" --version)" >&2
  exit 1
fi

lockfile=$here/package-lock.json
stamp=$here/node_modules/.installed-lockfile.sha256
want=$(sha256sum "$lockfile" | cut -d ' ' -f 1)
# ctest runs checks side by side: one installs, the others wait for it.
exec 9<"$lockfile"
flock 9
if [[ ! -f $stamp || $(<"$stamp") != "$want" ]]; then
  echo "installing the engine checks' npm packages (npm ci)" >&2
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) >&2
  echo "$want" >"$stamp"
fi
exec 9<&-

[[ $check == --install ]] && exit 0
exec "$node" "$here/$check" "$@"
