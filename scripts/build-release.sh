#!/usr/bin/env bash
# Installs what is missing, configures and builds the release tree build/release: the three
# deliverables (kq, the converter library Kelvacad and the automation client Tavroclient) with the
# splash library kqIntro, and the lists of built-in ids for user libraries (build/release/include).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=build/release
# A compiler other than the one the program is tested with may warn where g++ 12 does not: the test
# build keeps warnings as errors, the release build only shows them, so that the program still builds.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKQ_WERROR=OFF
cmake --build "$build" --target kq Kelvacad kqIntro Tavroclient kq_function_id_lists --parallel "$(nproc)"
