#!/usr/bin/env bash
# Installs the dependencies, builds everything and installs the plug-in where hosts find it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"

build="${KORVANTA_BUILD_DIR:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)"

# The built-in textured style as a style file, in the shared "KTexturedStyles" folder of the maker.
style="$build/generated/Default (light).krf"
if [ -f "$style" ]; then
  styles="${XDG_DATA_HOME:-$HOME/.local/share}/Kelvane/KTexturedStyles"
  mkdir -p "$styles"
  install -m 644 "$style" "$styles/Default (light).krf"
  echo "build: installed $styles/Default (light).krf"
fi

# The shipped active presets (the simple page's entries), unless the user has an own file there.
bash "$root/scripts/install-active-presets.sh" "$root/resources/KOrvantapresets.active"

plugin="$build/KOrvanta.so"
if [ -f "$plugin" ]; then
  mkdir -p "$HOME/.vst" "$HOME/.vst3/KOrvanta.vst3/Contents/x86_64-linux"
  install -m 755 "$plugin" "$HOME/.vst/KOrvanta.so"
  install -m 755 "$plugin" "$HOME/.vst3/KOrvanta.vst3/Contents/x86_64-linux/KOrvanta.so"
  echo "build: installed $HOME/.vst/KOrvanta.so and $HOME/.vst3/KOrvanta.vst3"
else
  echo "build: no plug-in library built yet; nothing installed"
fi
