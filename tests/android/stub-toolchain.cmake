# Configures the Android branch of the build on this machine, without the NDK: the host compiler
# with __ANDROID__ defined, and stand-ins for the dependencies' source trees and the NDK's
# headers (made by scripts/check_android.sh). It checks the build's wiring and that the code
# for the phone compiles; nothing built with it runs.
set(ANDROID TRUE)
set(CMAKE_C_FLAGS_INIT "-D__ANDROID__")
set(CMAKE_CXX_FLAGS_INIT "-D__ANDROID__ -isystem ${FLIPSTICK_NDK_STUB}/include")
