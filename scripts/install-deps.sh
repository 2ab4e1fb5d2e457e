#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and is missing.
# Costs nothing when everything is already there. Works as root or through sudo.
set -euo pipefail

packages=(
  cmake make ninja-build ccache
  g++ g++-multilib clang libclang-rt-14-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  googletest
  wine64 fonts-wine
  xvfb xauth x11-apps imagemagick
  qemu-user
  qemu-system-x86 mmdebstrap e2fsprogs
  icoutils librsvg2-bin zopfli
  unzip
  fpc fpc-source
  # MSVC-ABI fixture libraries: clang-cl, lld-link and llvm-dlltool, versioned
  # so that cc and c++ stay as they are, and Wine's MSVC-compatible headers.
  clang-14 lld-14 llvm-14 libwine-dev
  libmpfr-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
