#!/usr/bin/env bash
# Whether an executable holds code of the engine or the game: fails when it defines any symbol
# that one of the given libraries defines (their functions and data, not the inline and template
# code that every user of a header gets), or any symbol of the libraries that only the engine
# uses (Bullet, SQLite, libcurl).
#
#   server_without_engine.sh <executable> <engine-or-game-library>...
set -euo pipefail
exe=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The global, strong definitions of a file: text, data, bss and read-only data.
definitions() { nm --defined-only "$@" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' | sort -u; }

definitions "$exe" >"$work/exe"
for lib in "$@"; do definitions "$lib"; done | sort -u >"$work/engine"
# Checks that cannot see anything pass for nothing: both sides must have symbols.
if [[ ! -s "$work/exe" ]]; then echo "FAIL: no symbols in $exe (stripped?)"; exit 1; fi
if [[ ! -s "$work/engine" ]]; then echo "FAIL: no symbols in the engine libraries: $*"; exit 1; fi

comm -12 "$work/exe" "$work/engine" >"$work/shared"
if [[ -s "$work/shared" ]]; then
  echo "FAIL: $exe holds $(wc -l <"$work/shared") definitions of the engine or the game, e.g.:"
  head -n 20 "$work/shared" | c++filt | sed 's/^/  /'
  exit 1
fi
nm "$exe" | c++filt | grep -E ' (bt[A-Z][A-Za-z0-9_]*(::|\()|sqlite3_|curl_)' >"$work/libraries" || true
if [[ -s "$work/libraries" ]]; then
  echo "FAIL: $exe uses libraries that only the engine uses, e.g.:"
  head -n 20 "$work/libraries" | sed 's/^/  /'
  exit 1
fi
echo "$exe: $(wc -l <"$work/exe") definitions, none of the $(wc -l <"$work/engine") of the engine and the game"
