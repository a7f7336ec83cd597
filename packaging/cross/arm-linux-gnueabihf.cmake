# Cross build for 32-bit ARM with hardware floating point (armhf: ARMv7, a Raspberry Pi 2 or later
# with a 32-bit system) with Debian's g++-arm-linux-gnueabihf:
# cmake -DCMAKE_TOOLCHAIN_FILE=packaging/cross/arm-linux-gnueabihf.cmake.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)   # GoogleTest's build wants C too
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
