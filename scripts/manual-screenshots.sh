#!/usr/bin/env bash
# Refreshes the manual's screenshots (docs/manual/images) from the real application against the
# simulated unit, by running the end-to-end test of the help menu, which tours the screens the
# manual shows. Needs the test build (scripts/test.sh --fast, or an existing build/).
#   scripts/manual-screenshots.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
VAREN_MANUAL_IMAGES="$PWD/docs/manual/images" \
  ctest --test-dir "$build" -R '^e2e_manual$' --output-on-failure --no-tests=error
echo "Screenshots refreshed in docs/manual/images; rebuild the manual with: cmake --build $build --target manual"
