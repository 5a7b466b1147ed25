#!/usr/bin/env bash
# Installs what is missing, configures and builds the test tree, and runs every test.
# The core library and its tests are built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

# The folders of the tree depend downwards only (see the top of CMakeLists.txt).
bash scripts/check-layers.sh

bash scripts/install-deps.sh
# Every relative link of README.md and docs/ leads to a file and, into a document, to one of its
# headings.
python3 scripts/check-links.py
# The sanitizer runtimes of GCC 12 and clang 14 can take a block of dynamic thread-local storage (the
# OpenGL driver's) for the header of an old glibc and crash the leak check's thread tracer. Their
# interception of __tls_get_addr serves only that guess.
export ASAN_OPTIONS="intercept_tls_get_addr=0"
# Both trees keep line tables only: the sanitizers' reports keep their function names and lines, and the
# objects are a third of the size, which the links feel. (At -O1, g++ 12 warns of uninitialised values
# inside std::variant under the sanitizers, falsely; the trees stay at -O0.)
flags="-g1"
build=build/test
# The test tree compiles every source alone, as the demo's release tree and day-to-day builds do: in a
# batch, a neighbour's include would hide a missing one. This is also the check that each source
# includes what it uses.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKQ_SANITIZE=ON \
  -DCMAKE_C_FLAGS_DEBUG="$flags" -DCMAKE_CXX_FLAGS_DEBUG="$flags"
cmake --build "$build" --parallel "$(nproc)"
# Each GoogleTest program runs in its own order, in shares, and once more whole, shuffled from a fixed
# seed (label shuffled, see cmake/TestPrograms.cmake), so that a test leaning on another fails at once.
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"

# The fuzz targets of the readers, built with clang in a tree of their own and each run over its seed
# corpus and a fixed number of mutations, so that they keep building and the readers stay sound. Its
# libraries compile in batches (KQ_UNITY_BUILD, see CMakeLists.txt): the test tree has already compiled
# each of their sources alone.
fuzz=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKQ_FUZZ=ON -DKQ_SANITIZE=ON -DKQ_UNITY_BUILD=ON \
  -DCMAKE_C_FLAGS_DEBUG="$flags" -DCMAKE_CXX_FLAGS_DEBUG="$flags"
cmake --build "$fuzz" --parallel "$(nproc)" --target kq_fuzz_targets
# The mutations start from a fixed seed, so that every run tries the same inputs. Fontconfig keeps
# its caches until the process ends, which the leak check must not count.
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp"
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  # The corpus stays as it is: findings go to a scratch folder, never into the seeds.
  scratch=$(mktemp -d)
  "$fuzz/bin/fuzz_$target" -seed=1 -runs=64 -max_len=131072 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$scratch/" \
    "$scratch" "$corpus" >"$scratch.log" 2>&1 || { cat "$scratch.log"; exit 1; }
  rm -rf "$scratch" "$scratch.log"
done
