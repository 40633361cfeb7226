#!/usr/bin/env bash
# Shared set-up for ./run and ./test: install what is missing, then configure and build.
# Everything here writes to stderr so that stdout stays the game's (automation replies).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libjack-dev
  libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libfontconfig-dev fonts-dejavu-core
  libbullet-dev libsqlite3-dev libglm-dev nlohmann-json3-dev libcli11-dev libstb-dev
  libenet-dev libmsgpack-cxx-dev libhiredis-dev redis-server
  libgtest-dev libgmock-dev libbenchmark-dev
  valgrind  # the gameplay benchmark counts instructions per frame under callgrind
)

# The arm64 cross-build (./test --arm64): Debian's cross toolchain, user-mode emulation for the
# tests, and the arm64 build of every library linked (multiarch, beside the native ones).
# Header-only libraries serve both from PACKAGES, but msgpack-cxx: Debian keeps its CMake
# package files per architecture. Both architectures name the same JACK development package:
# SDL_mixer's dependencies accept either of two, which conflict, and apt could pick one per
# architecture and remove the native build's.
ARM64_PACKAGES=(
  crossbuild-essential-arm64 qemu-user qemu-user-binfmt python3
  libsdl2-dev:arm64 libsdl2-ttf-dev:arm64 libsdl2-mixer-dev:arm64 libjack-dev:arm64
  libgles-dev:arm64 libegl-dev:arm64 libgl1-mesa-dri:arm64 libegl-mesa0:arm64 libfontconfig-dev:arm64
  libbullet-dev:arm64 libsqlite3-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64
  libenet-dev:arm64 libhiredis-dev:arm64 libmsgpack-cxx-dev libmsgpack-cxx-dev:arm64
)

install_missing_packages() {
  install_packages "${PACKAGES[@]}"
}

install_arm64_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "setup: adding the arm64 architecture" >&2
    as_root dpkg --add-architecture arm64
  fi
  install_packages "${ARM64_PACKAGES[@]}"
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_packages PKG... installs those of PKG that are not installed yet.
install_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  # Another apt run may hold the lock for a while; wait for it instead of failing.
  as_root apt-get -o DPkg::Lock::Timeout=600 update -qq >&2
  as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# build_tree DIR BUILD_TYPE [extra cmake args...]
build_tree() {
  local dir="$1" type="$2"; shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >&2
  fi
  cmake --build "$dir" >&2
}
