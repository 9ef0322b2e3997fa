#!/usr/bin/env bash
# The README's two commands in either order: configuring the run command's build and then the
# test command's must leave the test command with its tests. Configures only (no build), in a
# scratch copy of the build root so the developer's own directories stay as they are.
#   tests/scripts/two-commands.sh <repository>
set -euo pipefail
cd "$1"
source scripts/builddirs.sh
VAREN_BUILD_ROOT=$(mktemp -d)
export VAREN_BUILD_ROOT
trap 'rm -rf "$VAREN_BUILD_ROOT"' EXIT

# Listing does not honour --no-tests=error, so the count is read from the listing.
check_tests_found() { # <what ran before>
  local total
  total=$(ctest --test-dir "$(test_build_dir)" -N | sed -n 's/^Total Tests: //p')
  if [ "${total:-0}" -eq 0 ]; then
    echo "FAIL: after $1 the test command's build has no tests" >&2
    exit 1
  fi
  echo "after $1: $total tests"
}

configure_run_build
configure_test_build "$(test_build_dir)" "${main_test_build_options[@]}" >/dev/null
check_tests_found "run, then test"
configure_run_build
check_tests_found "test, then run"
