#!/usr/bin/env bash
# Checks what of the Android build can be checked without the SDK and NDK: the manifest holds
# what the game needs, cmake/android.cmake configures from dependency trees laid out as
# docs/android.md says, and the game, with its Android code paths, compiles into the objects of
# libmain.so. The trees are stand-ins that
# forward to this machine's libraries (tests/android/stub-toolchain.cmake).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
STUB="$ROOT/build/android-stub"
rm -rf "$STUB"
mkdir -p "$STUB/deps" "$STUB/ndk/include/android"
deps="$STUB/deps"

# The manifest: well formed, with what the game needs of it.
python3 - "$ROOT/android/app/src/main/AndroidManifest.xml" "$ROOT/android/app/src/main/java" <<'PY'
import pathlib, sys, xml.etree.ElementTree as ET
ns = "{http://schemas.android.com/apk/res/android}"
manifest = ET.parse(sys.argv[1]).getroot()
activity = manifest.find("application/activity")
permissions = {p.get(ns + "name") for p in manifest.iter("uses-permission")}
source = pathlib.Path(sys.argv[2], "games/flipstick/flipstick", activity.get(ns + "name").lstrip(".") + ".java")
problems = [text for failed, text in [
    ("android.permission.INTERNET" not in permissions, "no INTERNET permission (online rooms)"),
    (activity.get(ns + "screenOrientation") != "portrait", "the activity is not portrait"),
    ("orientation" not in activity.get(ns + "configChanges", ""), "orientation changes restart the activity"),
    (not source.exists(), f"the activity's class has no source ({source.name})"),
] if failed]
if problems:
    sys.exit("check_android: AndroidManifest.xml: " + "; ".join(problems))
PY

# The NDK's log header, as far as the game uses it.
cat > "$STUB/ndk/include/android/log.h" <<'H'
#pragma once
enum { ANDROID_LOG_DEBUG = 3, ANDROID_LOG_INFO, ANDROID_LOG_WARN, ANDROID_LOG_ERROR };
extern "C" int __android_log_print(int priority, const char* tag, const char* format, ...);
H

# Library trees: each defines the targets its real tree does, from the system's package.
stub_library() {  # stub_library DIR "TARGET=PKGCONFIG-MODULE..."
  local dir="$deps/$1"; shift
  mkdir -p "$dir"
  {
    echo "find_package(PkgConfig REQUIRED)"
    for pair in "$@"; do
      local target="${pair%%=*}" module="${pair#*=}" name
      name="$(echo "$target" | tr -c 'A-Za-z0-9\n' _)"
      echo "pkg_check_modules($name REQUIRED IMPORTED_TARGET GLOBAL $module)"
      echo "add_library($target ALIAS PkgConfig::$name)"
    done
  } > "$dir/CMakeLists.txt"
}
stub_library SDL "SDL2::SDL2=sdl2"
stub_library SDL_ttf "SDL2_ttf::SDL2_ttf=SDL2_ttf"
stub_library SDL_mixer "SDL2_mixer::SDL2_mixer=SDL2_mixer"
stub_library enet "enet=libenet"
stub_library hiredis "hiredis=hiredis"
mkdir -p "$deps/enet" "$deps/msgpack"
ln -s /usr/include "$deps/enet/include"
ln -s /usr/include "$deps/msgpack/include"
mkdir -p "$deps/bullet3"
cat > "$deps/bullet3/CMakeLists.txt" <<'C'
foreach(library BulletDynamics BulletCollision LinearMath)
  add_library(${library} INTERFACE)
  target_link_libraries(${library} INTERFACE ${library})
endforeach()
C
ln -s /usr/include/bullet "$deps/bullet3/src"
mkdir -p "$deps/sqlite" "$deps/json" "$deps/CLI11"
ln -s /usr/include/sqlite3.h "$deps/sqlite/sqlite3.h"
echo '/* stands in for the SQLite amalgamation */' > "$deps/sqlite/sqlite3.c"
ln -s /usr/include "$deps/glm"
ln -s /usr/include "$deps/json/single_include"
ln -s /usr/include "$deps/CLI11/include"
ln -s /usr/include/stb "$deps/stb"

cmake -S "$ROOT" -B "$STUB/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/tests/android/stub-toolchain.cmake" -DFLIPSTICK_NDK_STUB="$STUB/ndk" \
  -DFLIPSTICK_ANDROID_DEPS="$deps" -DFLIPSTICK_TESTS=OFF -DFLIPSTICK_BENCH=OFF >&2
# The game's libraries and libmain.so's own object; linking needs the NDK.
cmake --build "$STUB/build" --target flipstick_app >&2
ninja -C "$STUB/build" CMakeFiles/main.dir/src/app/main.cpp.o >&2
symbols="$(nm "$STUB/build/CMakeFiles/main.dir/src/app/main.cpp.o")"
if ! grep -q ' T SDL_main$' <<<"$symbols"; then
  echo "check_android: libmain.so would not define SDL_main, the entry SDL's Java glue calls" >&2
  exit 1
fi
echo "check_android: the manifest holds; the Android branch configures and compiles" >&2
