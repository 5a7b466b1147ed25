#!/usr/bin/env bash
# Installs what is missing, configures and builds the release tree (the three deliverables: kq, the
# converter library Kelvacad and the automation client Tavroclient, with the splash library kqIntro),
# and runs kq on the demo model: in a window when there is a display, on Qt's off-screen platform
# otherwise. The results are written to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=build/release
# The optimiser of g++ 12 gives false warnings of overlapping copies in the standard library's string
# code; the test build keeps warnings as errors, the release build only shows them.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKQ_WERROR=OFF
cmake --build "$build" --target kq Kelvacad kqIntro Tavroclient --parallel "$(nproc)"
exec "$build/bin/kq" "$PWD/examples/production_line.app"
