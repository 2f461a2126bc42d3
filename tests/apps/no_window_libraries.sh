#!/usr/bin/env bash
# Whether an executable links a window, GL or audio library, directly or through the libraries
# it loads: fails naming each one that `ldd` lists.
#
#   no_window_libraries.sh <executable>
set -euo pipefail
exe=$1
libraries=$(ldd "$exe")
if [[ -z "$libraries" ]]; then echo "FAIL: ldd lists nothing for $exe"; exit 1; fi
if found=$(grep -E 'lib(GL|GLX|EGL|OpenGL|glfw|SDL2|asound|pulse|X11|imgui)[.-]' <<<"$libraries"); then
  echo "FAIL: $exe loads window, GL or audio libraries:"
  echo "$found" | sed 's/^/  /'
  exit 1
fi
echo "$exe: $(wc -l <<<"$libraries") libraries, none for a window, GL or audio"
