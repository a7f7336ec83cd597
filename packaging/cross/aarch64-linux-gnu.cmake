# Cross build for 64-bit ARM (arm64: a Raspberry Pi 3, 4 or 5 with a 64-bit system) with Debian's
# g++-aarch64-linux-gnu: cmake -DCMAKE_TOOLCHAIN_FILE=packaging/cross/aarch64-linux-gnu.cmake.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)   # GoogleTest's build wants C too
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
