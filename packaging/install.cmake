# What `cmake --install` lays out under the prefix: the four programs in bin/, the files a new game
# directory is made from (with the built item database) in share/brindlox/, the README, docs/,
# copyright and changelog in share/doc/brindlox/, the manual pages in share/man/. Nothing refers to the build tree or to the prefix
# the build was configured with: brindlox-newgame finds share/brindlox from its own place.
include(GNUInstallDirs)
set(BRINDLOX_DATADIR ${CMAKE_INSTALL_DATADIR}/brindlox)
set(BRINDLOX_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set_target_properties(brindlox_newgame PROPERTIES OUTPUT_NAME brindlox-newgame)
file(RELATIVE_PATH data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/brindlox)
file(RELATIVE_PATH doc_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DOCDIR})
target_compile_definitions(brindlox_newgame PRIVATE
  BRINDLOX_DATA_FROM_BIN="${data_from_bin}" BRINDLOX_DOC_FROM_BIN="${doc_from_bin}")

# The item database is built from the item list with the sysop programs' adding rules, by
# mkitems as the build machine can run it: the target itself (through CMAKE_CROSSCOMPILING_EMULATOR
# in a cross build that has one: CMake puts the emulator before the program), or in a cross build
# without an emulator a mkitems of this source tree built for the build machine by
# BRINDLOX_HOST_CXX. The file is the same on every architecture.
set(built ${CMAKE_BINARY_DIR}/installation)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(BRINDLOX_HOST_CXX c++ CACHE STRING "The build machine's C++ compiler, for mkitems in a cross build")
  include(ExternalProject)
  ExternalProject_Add(host_mkitems
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/host-tools
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${BRINDLOX_HOST_CXX} -DCMAKE_BUILD_TYPE=Release
               -DBUILD_TESTING=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target mkitems
    BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/host-tools/mkitems
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  set(mkitems_run ${CMAKE_BINARY_DIR}/host-tools/mkitems)
  set(mkitems_target host_mkitems)
else()
  set(mkitems_run mkitems)
  set(mkitems_target mkitems)
endif()
add_custom_command(OUTPUT ${built}/vorn.dat
  COMMAND ${CMAKE_COMMAND} -E make_directory ${built}
  COMMAND ${mkitems_run} ${CMAKE_SOURCE_DIR}/install/items.txt ${built}/vorn.dat
  DEPENDS ${mkitems_target} ${CMAKE_SOURCE_DIR}/install/items.txt
  VERBATIM)
# Debian wants the changelog compressed at maximum, without a time stamp in the header.
add_custom_command(OUTPUT ${built}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${built}
  COMMAND sh -c "gzip -9n -c '${CMAKE_CURRENT_LIST_DIR}/changelog' >'${built}/changelog.gz'"
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  VERBATIM)
# The manual pages, compressed as Debian wants them: the game in section 6, the tools in 1.
set(man_pages brindlox.6 vornutil.1 vornadd.1 brindlox-newgame.1)
set(man_built)
foreach(page ${man_pages})
  add_custom_command(OUTPUT ${built}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${built}/man
    COMMAND sh -c "gzip -9n -c '${CMAKE_CURRENT_LIST_DIR}/man/${page}' >'${built}/man/${page}.gz'"
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/man/${page}
    VERBATIM)
  list(APPEND man_built ${built}/man/${page}.gz)
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${built}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
# Everything the installation holds; `make package` builds this and nothing else.
add_custom_target(installation ALL DEPENDS ${built}/vorn.dat ${built}/changelog.gz ${man_built})
add_dependencies(installation brindlox vornutil vornadd brindlox_newgame)

install(TARGETS brindlox vornutil vornadd brindlox_newgame RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/install/ DESTINATION ${BRINDLOX_DATADIR})
install(FILES ${built}/vorn.dat DESTINATION ${BRINDLOX_DATADIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/copyright ${built}/changelog.gz
        DESTINATION ${BRINDLOX_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${BRINDLOX_DOCDIR}/docs)
