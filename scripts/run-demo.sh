#!/usr/bin/env bash
# Installs what is missing, configures and builds the release tree (scripts/build-release.sh), and
# runs kq on the demo model: in a window when there is a display, on Qt's off-screen platform
# otherwise. The results are written to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-release.sh
exec build/release/bin/kq "$PWD/examples/production_line.app"
