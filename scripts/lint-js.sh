#!/usr/bin/env bash
# ESLint over the page scripts and the JavaScript tests, as the test command runs it (CTest test
# lint_eslint). Installs the pinned packages once into build-lint/, then passes its arguments to
# ESLint: scripts/lint-js.sh [--fix] [files...]; without files it lints what the test lints.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=$PWD/build-lint
cmake -DNPM="$(command -v npm)" -DSOURCE_DIR="$PWD/tests/lint" -DINSTALL_DIR="$packages" \
  -P cmake/npmci.cmake >/dev/null
files=()
for argument in "$@"; do [[ $argument == -* ]] || files+=("$argument"); done
[ ${#files[@]} -gt 0 ] || set -- "$@" gui/html tests/pages tests/e2e tests/lint bench eslint.config.cjs
NODE_PATH=$packages/node_modules exec "$packages/node_modules/.bin/eslint" "$@"
