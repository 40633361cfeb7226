#!/usr/bin/env bash
# ./test --arm64: cross-builds the game and its tests for arm64 Linux, runs the unit and headless
# end-to-end tests under qemu-aarch64, then plays one seeded session on the arm64 and the native
# build and compares every reply (scripts/compare_runs.py); last, checks the Android build's
# configuration with stand-ins for the NDK (scripts/check_android.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
install_missing_packages
install_arm64_packages

JOBS="${JOBS:-$(nproc)}"
ARM64="$ROOT/build/arm64"
build_tree "$ARM64" RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/aarch64-linux-gnu.cmake" -DFLIPSTICK_BENCH=OFF
ctest --test-dir "$ARM64" --output-on-failure -j "$JOBS" -L '^(unit|e2e)$'

# Our own code must hold no fused multiply-add: it would round differently from x86-64.
OBJDUMP=aarch64-linux-gnu-objdump
"$OBJDUMP" -d --no-show-raw-insn "$ARM64/flipstick" > "$ARM64/flipstick.disassembly"
fused="$(grep -cE '^\s+[0-9a-f]+:\s+(fn?m(add|sub)|fml[as])\s' "$ARM64/flipstick.disassembly" || true)"
if [ "$fused" -ne 0 ]; then
  echo "test --arm64: the game binary holds $fused fused multiply-add instructions" >&2
  exit 1
fi

build_tree "$ROOT/build/test" RelWithDebInfo
python3 "$ROOT/scripts/compare_runs.py" "$ROOT/tests/seeded/session.jsonl" \
  --game "$ROOT/build/test/flipstick" --game qemu-aarch64 "$ARM64/flipstick"
# The Android build's wiring and its Android code paths, as far as they can be built here.
"$ROOT/scripts/check_android.sh"
echo "test --arm64: all passed" >&2
