#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent.
# This is the only place that names them.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libflac-dev libfftw3-dev libmpg123-dev
  sox libsox-fmt-base libsox-fmt-mp3 lame flac  # make the FLAC and MP3 files of the decoder tests
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev xvfb xauth xdotool
  libssl-dev openssl
  lsp-plugins-vst  # the peer of bench/peer_equalizer.cpp only; no test loads it
  locales
  clang libclang-rt-14-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Tests check that number texts never follow a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "install-deps: generating de_DE.UTF-8"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "install-deps: could not generate de_DE.UTF-8" >&2
fi
echo "install-deps: done"
