#!/usr/bin/env bash
# Installs the Debian packages the build needs. A no-op when they are all present.
set -euo pipefail

# One group of packages per line, each under a comment saying what needs it: add yours as lines
# of their own.
packages=(
  build-essential cmake ninja-build pkg-config
  libbullet-dev libenet-dev libcurl4-openssl-dev libsqlite3-dev
  libcpp-httplib-dev libmicrohttpd-dev libpqxx-dev postgresql openssl nlohmann-json3-dev libglm-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  redis-server libhiredis-dev python3-prometheus-client
  libglfw3-dev libimgui-dev libstb-dev libgl-dev libgl1-mesa-dev libsdl2-dev
  xvfb xauth libgl1-mesa-dri fonts-dejavu-core
  # the window tests that drive the game with the pointer and the keys
  xdotool
  # the sanitizer, fuzz and ThreadSanitizer passes of scripts/test.sh
  clang libclang-rt-dev llvm
)

# PostgreSQL refuses to run as root: the tests that start their own cluster run it as "postgres".
ensure_postgres_user() {
  if ! id postgres >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then
    useradd --system --no-create-home --shell /usr/sbin/nologin postgres
  fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  ensure_postgres_user
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Run as root (or install these packages yourself): ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_postgres_user
