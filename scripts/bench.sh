#!/usr/bin/env bash
# Builds and runs the benchmarks and prints their figures. They never fail the build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
install_prerequisites
cmake -S . -B build -G Ninja -DVAREN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build -j "$(nproc)" --target bench_processor bench_roundtrip bench_recording \
  bench_history varen-unitsim varen-diagnostics
build/bench/bench_processor
# A day of polling as a session recording: size on disk, opening for replay, seeking.
build/bench/bench_recording 24
# A unit-day of link history: cost per sample, memory, the whole-day read and the CSV export;
# and the page runtime's cost per reply with the history kept (jsdom, the real page scripts).
build/bench/bench_history 24
(cd tests/pages && npm ci --silent) && NODE_PATH=tests/pages/node_modules node bench/pages/history-feed.js
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unitsim=$PWD/build/tools/unitsim/varen-unitsim
VAREN_UNITSIM=$unitsim VAREN_PORT_DIR=$scratch/ports XDG_CONFIG_HOME=$scratch/config \
  build/bench/bench_roundtrip

# Start-up to a connected page, and memory after a minute of polling, in the real application.
packages=$PWD/build/bench-node-packages
cmake -DNPM=npm -DSOURCE_DIR=tests/e2e -DINSTALL_DIR="$packages" -P cmake/npmci.cmake
VAREN_APP=$PWD/build/app/varen-diagnostics VAREN_UNITSIM=$unitsim \
  NODE_PATH=$packages/node_modules node bench/e2e/startup.js

# The page runtime's cost per reply in the real web engine, on the end-to-end test screen.
cmake --build build -j "$(nproc)" --target varen_e2e_test_pages
VAREN_APP=$PWD/build/app/varen-diagnostics VAREN_UNITSIM=$unitsim \
  VAREN_EXTRA_PAGES=$PWD/build/tests/e2e/testpages.rcc \
  NODE_PATH=$packages/node_modules node bench/e2e/pageruntime.js

# The stack view at the line rate: launch to a filled screen, and the polling pass against the
# wire time; the port coming back with another unit to the stack view live. Then against a unit
# that answers at once: how quickly the page still answers, the replies it shows per second, and
# its render process's memory.
VAREN_APP=$PWD/build/app/varen-diagnostics VAREN_UNITSIM=$unitsim \
  NODE_PATH=$packages/node_modules node bench/e2e/stackview.js

# Each QMR status screen at the line rate: click on its stack-view tile to a filled screen, its
# polling pass against the wire time, and the web engine's time per reply on it.
VAREN_APP=$PWD/build/app/varen-diagnostics VAREN_UNITSIM=$unitsim \
  NODE_PATH=$packages/node_modules node bench/e2e/statusscreens.js

# The QMS2 and XFP main views at the line rate: the board choice to a filled main view, and the
# polling pass against the wire time.
VAREN_APP=$PWD/build/app/varen-diagnostics VAREN_UNITSIM=$unitsim \
  NODE_PATH=$packages/node_modules node bench/e2e/mediaconverters.js

# A one-field settings change at the line rate: the confirmed save to the reloaded motherboard
# settings screen showing the new value, and the commands sent for it.
VAREN_APP=$PWD/build/app/varen-diagnostics VAREN_UNITSIM=$unitsim \
  NODE_PATH=$packages/node_modules node bench/e2e/settings.js

# A one-toggle change on each card settings screen (DX, EX, VDX) at the line rate: the confirmed
# save to the reloaded settings screen showing it.
VAREN_APP=$PWD/build/app/varen-diagnostics VAREN_UNITSIM=$unitsim \
  NODE_PATH=$packages/node_modules node bench/e2e/cardsettings.js

# A full stack configuration loaded into a unit at the line rate: the chosen file to the reloaded
# advanced screen, against the cards' pause after each command.
VAREN_APP=$PWD/build/app/varen-diagnostics VAREN_UNITSIM=$unitsim \
  NODE_PATH=$packages/node_modules node bench/e2e/stackconfig.js

# Memory over a long polling session: the stack view left polling at the line rate for ten
# minutes (VAREN_BENCH_SOAK_MINUTES=60 for the hour's figure), sampled every minute.
VAREN_APP=$PWD/build/app/varen-diagnostics VAREN_UNITSIM=$unitsim \
  NODE_PATH=$packages/node_modules node bench/e2e/soak.js

# What watching costs: every polling screen of every board at the line rate, its polling pass
# against a plain serial script on a twin unit, and the program's CPU shown and unmapped.
VAREN_APP=$PWD/build/app/varen-diagnostics VAREN_UNITSIM=$unitsim \
  NODE_PATH=$packages/node_modules node bench/e2e/screencost.js

# What a session recording costs the stack view's polling pass, and its bytes per hour.
VAREN_APP=$PWD/build/app/varen-diagnostics VAREN_UNITSIM=$unitsim \
  NODE_PATH=$packages/node_modules node bench/e2e/recording.js
