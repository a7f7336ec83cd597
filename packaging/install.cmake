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

# The item database is built from the item list with the sysop programs' adding rules.
set(built ${CMAKE_BINARY_DIR}/installation)
add_custom_command(OUTPUT ${built}/vorn.dat
  COMMAND ${CMAKE_COMMAND} -E make_directory ${built}
  COMMAND mkitems ${CMAKE_SOURCE_DIR}/install/items.txt ${built}/vorn.dat
  DEPENDS mkitems ${CMAKE_SOURCE_DIR}/install/items.txt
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
