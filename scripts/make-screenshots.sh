#!/usr/bin/env bash
# Makes the pictures of the README: the demo line mid-run in its 2D and in its 3D view, as small PNGs
# in docs/images/. Builds the release tree as scripts/run-demo.sh does, runs kq on
# scripts/screenshots.app under a virtual X server (the views need OpenGL on a display), and crops
# the pictures the views save to what they draw.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-release.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The script saves its pictures into its work folder, the second argument.
xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bin/kq "$PWD/scripts/screenshots.app" "$work"
mkdir -p docs/images
for view in 2d 3d; do
  [ -s "$work/demo-$view.bmp" ] || { echo "make-screenshots: the $view view saved no picture" >&2; exit 1; }
  python3 scripts/bitmap-to-png.py "$work/demo-$view.bmp" "docs/images/demo-$view.png"
done
ls -l docs/images/demo-2d.png docs/images/demo-3d.png
