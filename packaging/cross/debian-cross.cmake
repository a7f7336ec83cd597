# What the cross toolchain files share: headers and libraries from the target's tree that Debian's
# cross packages install (/usr/<triplet>), programs from the build machine. GoogleTest, built
# for the target, is named with -DGTest_DIR.
string(REGEX REPLACE "-g\\+\\+$" "" triplet ${CMAKE_CXX_COMPILER})
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
