#!/usr/bin/env bash
# Builds and runs every test: the normal build with all tests and the static checks, then the
# AddressSanitizer + UndefinedBehaviorSanitizer build (with a bounded fuzzing run of the
# response processor), the ThreadSanitizer build of the transport, console and modules tests, and
# the Debian package, built in a scratch folder and checked (scripts/check-package.sh).
#   scripts/test.sh          everything (what CI runs)
#   scripts/test.sh --fast   the normal build and the static checks only (no package, no sanitizers)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
source scripts/builddirs.sh
install_prerequisites

fast=false
[ "${1:-}" = "--fast" ] && fast=true
jobs=$(nproc)

# A directory that ends up with no tests (switched off, or a filter that matches nothing) fails
# the run instead of passing it silently.
configure_and_test() { # <build dir> <ctest args...> -- <cmake args...>
  local dir=$1; shift
  local ctest_args=()
  while [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  shift
  configure_test_build "$dir" "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "${ctest_args[@]}"
}

echo "== build and tests"
configure_and_test "$(test_build_dir)" -- "${main_test_build_options[@]}"

echo "== static checks"
scripts/check-format.sh
host_folders=$(ls -d tdi console recording history modules projects pagehost app tools/unitsim 2>/dev/null || true)
cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ \
  --enable=warning,performance,portability --inline-suppr \
  --suppress=missingIncludeSystem --library=qt -I . $host_folders

$fast && exit 0

echo "== Debian package (built in a scratch folder and checked)"
scripts/check-package.sh

echo "== AddressSanitizer + UndefinedBehaviorSanitizer (and the processor fuzzer)"
CC=clang CXX=clang++ configure_and_test build-asan -- \
  -DVAREN_SANITIZE=address,undefined -DVAREN_BUILD_FUZZERS=ON

echo "== ThreadSanitizer (transport, console and modules)"
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1" \
  configure_and_test build-tsan -L 'unit|integration' -R '^(tdi|console|modules)_' -- \
  -DVAREN_SANITIZE=thread
