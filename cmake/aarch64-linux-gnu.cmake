# Cross-build for 64-bit Arm Linux with Debian's cross toolchain (crossbuild-essential-arm64)
# and the arm64 builds of the libraries installed beside the native ones (multiarch).
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Multiarch keeps arm64 libraries in /usr/lib/aarch64-linux-gnu under the ordinary prefix, so
# the search root stays /; CMAKE_LIBRARY_ARCHITECTURE picks the arm64 folder over the host's.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# Test programs run on this machine through user-mode emulation (ctest and test discovery use
# this; the e2e tests also start the game through it).
find_program(FLIPSTICK_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FLIPSTICK_QEMU_AARCH64})
