# The libraries of an Android build, built from their source trees (docs/android.md says which
# versions go where) and offered under the same target names the desktop build finds on the
# system, so the rest of CMakeLists.txt is the same for both.
set(FLIPSTICK_ANDROID_DEPS "${CMAKE_SOURCE_DIR}/android/app/jni" CACHE PATH
    "Folder holding the dependencies' source trees for the Android build")
set(deps "${FLIPSTICK_ANDROID_DEPS}")

# Turns the given options of a dependency's own build off.
function(flipstick_options_off)
  foreach(option IN LISTS ARGN)
    set(${option} OFF CACHE BOOL "" FORCE)
  endforeach()
endfunction()

foreach(tree SDL SDL_ttf SDL_mixer bullet3 sqlite glm json CLI11 stb enet hiredis msgpack)
  if(NOT EXISTS "${deps}/${tree}")
    message(FATAL_ERROR "Android build: ${deps}/${tree} is missing (see docs/android.md)")
  endif()
endforeach()

# Everything links into libmain.so but SDL itself: SDL's Java glue loads libSDL2.so.
flipstick_options_off(BUILD_SHARED_LIBS SDL_STATIC SDL_TEST)
set(SDL_SHARED ON CACHE BOOL "" FORCE)
add_subdirectory("${deps}/SDL" "${CMAKE_BINARY_DIR}/deps/SDL" EXCLUDE_FROM_ALL)
set(SDL2TTF_VENDORED ON CACHE BOOL "" FORCE)     # FreeType from SDL_ttf's external/
flipstick_options_off(SDL2TTF_HARFBUZZ SDL2TTF_SAMPLES)  # the interface text needs no shaping
add_subdirectory("${deps}/SDL_ttf" "${CMAKE_BINARY_DIR}/deps/SDL_ttf" EXCLUDE_FROM_ALL)
# The game's sounds are WAV, which SDL_mixer reads itself: no codec libraries.
flipstick_options_off(SDL2MIXER_SAMPLES SDL2MIXER_OPUS SDL2MIXER_FLAC SDL2MIXER_MP3 SDL2MIXER_VORBIS
                      SDL2MIXER_MOD SDL2MIXER_MIDI)
add_subdirectory("${deps}/SDL_mixer" "${CMAKE_BINARY_DIR}/deps/SDL_mixer" EXCLUDE_FROM_ALL)

# The game includes <SDL2/SDL.h> as on Linux; SDL's source trees keep their headers unprefixed.
set(sdl_prefix "${CMAKE_BINARY_DIR}/sdl-prefix")
foreach(header SDL.h SDL_system.h SDL_ttf.h SDL_mixer.h)
  file(CONFIGURE OUTPUT "${sdl_prefix}/SDL2/${header}" CONTENT "#include <${header}>\n" @ONLY)
endforeach()
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE "${sdl_prefix}")
# With the NDK's log library, where the game's log lines go (platform/log/log.cpp).
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2::SDL2 SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer log)

# OpenGL ES 3 and EGL come with the NDK.
add_library(PkgConfig::GLES INTERFACE IMPORTED)
target_link_libraries(PkgConfig::GLES INTERFACE GLESv3 EGL)
# No fontconfig on Android: the interface font ships in the content (render/font.cpp).
add_library(PkgConfig::FONTCONFIG INTERFACE IMPORTED)

# Bullet: only the three libraries the game links, single precision as Debian builds it.
flipstick_options_off(BUILD_BULLET2_DEMOS BUILD_CPU_DEMOS BUILD_OPENGL3_DEMOS BUILD_EXTRAS BUILD_UNIT_TESTS
                      BUILD_PYBULLET BUILD_BULLET3 USE_DOUBLE_PRECISION INSTALL_LIBS)
add_subdirectory("${deps}/bullet3" "${CMAKE_BINARY_DIR}/deps/bullet3" EXCLUDE_FROM_ALL)
set(BULLET_INCLUDE_DIRS "${deps}/bullet3/src")
set(BULLET_LIBRARIES BulletDynamics BulletCollision LinearMath)

# SQLite: the amalgamation (sqlite3.c, sqlite3.h).
enable_language(C)
add_library(flipstick_sqlite3 STATIC "${deps}/sqlite/sqlite3.c")
target_include_directories(flipstick_sqlite3 SYSTEM PUBLIC "${deps}/sqlite")
target_compile_definitions(flipstick_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION)
add_library(SQLite::SQLite3 ALIAS flipstick_sqlite3)

# Header-only libraries.
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE "${deps}/glm")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${deps}/json/single_include")
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE "${deps}/CLI11/include")
set(STB_INCLUDE_DIR "${deps}/stb")

# The room client's transport and encoding, and the directory library the embedded room service
# links (a phone never reaches a Redis, but the node is one library).
add_subdirectory("${deps}/enet" "${CMAKE_BINARY_DIR}/deps/enet" EXCLUDE_FROM_ALL)
add_library(PkgConfig::ENET INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::ENET SYSTEM INTERFACE "${deps}/enet/include")
target_link_libraries(PkgConfig::ENET INTERFACE enet)
flipstick_options_off(ENABLE_SSL ENABLE_SSL_TESTS ENABLE_EXAMPLES)
set(DISABLE_TESTS ON CACHE BOOL "" FORCE)
add_subdirectory("${deps}/hiredis" "${CMAKE_BINARY_DIR}/deps/hiredis" EXCLUDE_FROM_ALL)
# The game includes <hiredis/hiredis.h> as on Linux; the source tree keeps it at its top.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/hiredis-prefix/hiredis/hiredis.h"
     CONTENT "#include <hiredis.h>\n" @ONLY)
add_library(PkgConfig::HIREDIS INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::HIREDIS SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/hiredis-prefix" "${deps}/hiredis")
target_link_libraries(PkgConfig::HIREDIS INTERFACE hiredis)
# msgpack-cxx is header-only; without Boost, which the codec does not use.
add_library(msgpack-cxx INTERFACE IMPORTED GLOBAL)
target_include_directories(msgpack-cxx SYSTEM INTERFACE "${deps}/msgpack/include")
target_compile_definitions(msgpack-cxx INTERFACE MSGPACK_NO_BOOST)
