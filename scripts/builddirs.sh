#!/usr/bin/env bash
# Where and how the README's two commands configure their builds. Sourced by scripts/run.sh and
# scripts/test.sh. Each command has its own directory, so starting the program never switches the
# tests off in the directory the test command (and developers, and CI) use, and a test run never
# leaves the program's build stale.
#   VAREN_BUILD_ROOT   where the build directories go (default: the repository)

varen_build_root() {
  echo "${VAREN_BUILD_ROOT:-.}"
}

run_build_dir() {
  echo "$(varen_build_root)/build-run"
}

test_build_dir() {
  echo "$(varen_build_root)/build"
}

# The program and the simulator only: no tests, no benchmarks.
configure_run_build() {
  cmake -S . -B "$(run_build_dir)" -G Ninja -DVAREN_BUILD_TESTS=OFF -DVAREN_BUILD_BENCHMARKS=OFF \
    >/dev/null
}

# The test command's main build has everything, benchmarks included.
main_test_build_options=(-DVAREN_BUILD_BENCHMARKS=ON)

# Tests forced on, whatever an earlier configure left in the directory's cache.
configure_test_build() { # <build dir> [cmake args...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DVAREN_BUILD_TESTS=ON "$@"
}
