#!/usr/bin/env bash
# Installs what the build and tests need beyond the machine image (Debian).
set -euo pipefail
need=()
# Qt 6 (with Qt Charts for the History plot and the SVG plugins for the icon), Xvfb, xauth, xdotool and ImageMagick: the
# desktop window, its tests and its screenshots. Liberation Sans stands in for
# the templates' Arial. ccache: .ci/run keeps what it compiled for the next run.
for pkg in cmake g++ clang libgtest-dev libbenchmark-dev libncurses-dev tmux \
    scdoc man-db dpkg-dev socat desktop-file-utils \
    qt6-base-dev qt6-charts-dev qt6-qpa-plugins libqt6svg6 xvfb xauth xdotool imagemagick \
    fonts-dejavu-core fonts-liberation2 nlohmann-json3-dev ccache; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y "${need[@]}"
fi
