#!/usr/bin/env bash
# Installs the shipped active presets into the maker folder:
#   install-active-presets.sh <KOrvantapresets.active>
# to ${XDG_CONFIG_HOME:-$HOME/.config}/Kelvane/KOrvantapresets.active when there is no such file or
# when the one there is a file we shipped (its root element carries Origin="KOrvanta factory"); a
# file of the user's own is never replaced. The new file is renamed over the old one, so a reader
# sees either the whole old or the whole new file.
set -euo pipefail
source_file="$1"
folder="${XDG_CONFIG_HOME:-$HOME/.config}/Kelvane"
target="$folder/KOrvantapresets.active"
mark='Origin="KOrvanta factory"'

shipped() {
  # The mark on the root element, within the first lines (a compressed file never matches).
  head -c 4096 "$1" | tr '\n' ' ' | grep -q "^<?xml[^>]*?>[[:space:]]*<[A-Za-z_][^>]*$mark"
}

if [ -e "$target" ] || [ -L "$target" ]; then
  if [ ! -f "$target" ] || ! shipped "$target"; then
    echo "build: kept your own $target (not replaced by the shipped active presets)"
    exit 0
  fi
  if cmp -s "$source_file" "$target"; then
    echo "build: $target is up to date"
    exit 0
  fi
fi
mkdir -p "$folder"
temporary="$(mktemp "$folder/.KOrvantapresets.active.XXXXXX")"
trap 'rm -f "$temporary"' EXIT
install -m 644 "$source_file" "$temporary"
mv -f "$temporary" "$target"
trap - EXIT
echo "build: installed $target"
