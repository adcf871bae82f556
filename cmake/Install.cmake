# The install layout (binary, assets, desktop entry, icons, AppStream metadata,
# man page) and the Debian package built from it with CPack.
# A game goes to games/ as Debian's games do (/usr/games in the package; a
# package of Section games with its binary elsewhere is a lintian error).
set(CMAKE_INSTALL_BINDIR games CACHE PATH "Where the binary is installed")
include(GNUInstallDirs)

# One name for the desktop entry, the icon, the metainfo and the window class:
# the reverse-DNS id the store page uses.
set(MS3D_APP_ID "com.minesweeper3d.game")
set(MS3D_HOMEPAGE_URL "https://minesweeper3d.example.com" CACHE STRING "Home page in the package and the metainfo")
set(MS3D_MAINTAINER "The Minesweeper 3D developers <dev@minesweeper3d.example.com>")
# The date of PROJECT_VERSION's release: bump the two together.
set(MS3D_RELEASE_DATE "2026-12-01")

set(MS3D_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/minesweeper3d")
# The installed binary finds its assets from where it is, so any prefix works
# (make install PREFIX=..., the .deb); the full path is the last resort.
file(RELATIVE_PATH MS3D_DATA_FROM_BIN "/${CMAKE_INSTALL_BINDIR}" "/${MS3D_INSTALL_DATADIR}")
set(MS3D_DATA_DIR "${CMAKE_INSTALL_FULL_DATADIR}/minesweeper3d")

# The build tree looks the same to the binary: assets/ beside it.
file(CREATE_LINK "${MS3D_SOURCE_ASSETS}" "${CMAKE_BINARY_DIR}/assets" SYMBOLIC)

set(MS3D_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(MS3D_GENERATED_DIR "${PROJECT_BINARY_DIR}/packaging")
configure_file(${MS3D_PACKAGING_DIR}/minesweeper3d.desktop.in ${MS3D_GENERATED_DIR}/${MS3D_APP_ID}.desktop @ONLY)
configure_file(${MS3D_PACKAGING_DIR}/metainfo.xml.in ${MS3D_GENERATED_DIR}/${MS3D_APP_ID}.metainfo.xml @ONLY)
configure_file(${MS3D_PACKAGING_DIR}/minesweeper3d.6.in ${MS3D_GENERATED_DIR}/minesweeper3d.6 @ONLY)
execute_process(COMMAND date -u -R -d "${MS3D_RELEASE_DATE} 12:00" OUTPUT_VARIABLE MS3D_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${MS3D_PACKAGING_DIR}/changelog.in ${MS3D_GENERATED_DIR}/changelog @ONLY)

# The copyright file: the game's own terms, then the bundled fonts' (their file
# is already in the machine-readable format; only its header is dropped).
file(READ ${MS3D_SOURCE_ASSETS}/fonts/LICENSE-DejaVu.txt MS3D_FONT_TERMS)
string(REGEX REPLACE "^.*\nFiles: \\*\n" "Files: usr/share/minesweeper3d/fonts/*\n" MS3D_FONT_TERMS "${MS3D_FONT_TERMS}")
configure_file(${MS3D_PACKAGING_DIR}/copyright.in ${MS3D_GENERATED_DIR}/copyright @ONLY)

# Debian wants man pages and changelogs compressed, reproducibly (-n: no name or time).
foreach(doc minesweeper3d.6 changelog)
  add_custom_command(OUTPUT ${MS3D_GENERATED_DIR}/${doc}.gz
    COMMAND gzip -9nc ${MS3D_GENERATED_DIR}/${doc} > ${MS3D_GENERATED_DIR}/${doc}.gz
    DEPENDS ${MS3D_GENERATED_DIR}/${doc} VERBATIM)
endforeach()
add_custom_target(packaging_docs ALL DEPENDS ${MS3D_GENERATED_DIR}/minesweeper3d.6.gz ${MS3D_GENERATED_DIR}/changelog.gz)

install(TARGETS minesweeper3d RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${MS3D_SOURCE_ASSETS}/ DESTINATION ${MS3D_INSTALL_DATADIR}
        PATTERN "LICENSE-*" EXCLUDE)  # the licence goes to the copyright file
install(FILES ${MS3D_GENERATED_DIR}/${MS3D_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MS3D_GENERATED_DIR}/${MS3D_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 64 128 256)
  install(FILES ${MS3D_PACKAGING_DIR}/icons/minesweeper3d-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${MS3D_APP_ID}.png)
endforeach()
install(FILES ${MS3D_PACKAGING_DIR}/icons/minesweeper3d.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${MS3D_APP_ID}.svg)
install(FILES ${MS3D_GENERATED_DIR}/minesweeper3d.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${MS3D_GENERATED_DIR}/copyright ${MS3D_GENERATED_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME minesweeper3d)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Minesweeper 3D developers")
set(CPACK_PACKAGE_CONTACT "${MS3D_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "minesweeper on a three-dimensional board")
set(CPACK_PACKAGE_DESCRIPTION "A single-player minesweeper played on a board of tiles seen in perspective.
Open a tile with a click or a tap, flag a mine by holding it or with a
right click, and open every tile that holds no mine to win. Three board
sizes with hand-made layouts, records for each size, three light levels.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MS3D_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(NOT MS3D_LINK_SDL_MIXER)
  # Loaded when sound starts, so the libraries the binary links do not name it.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-mixer-2.0-0 (>= 2.6)")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
