# Installation into the usual places and the Debian package.
include(GNUInstallDirs)

set(MORVANE_MAINTAINER "Quelbrix <morvane@quelbrix.example>")

# The home page and the desktop id are the program's own built-in values.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/res/Config.h config_lines REGEX "k(HomePageUrl|DesktopId) =")
foreach(line IN LISTS config_lines)
  if(line MATCHES "kHomePageUrl = \"([^\"]+)\"")
    set(MORVANE_HOMEPAGE "${CMAKE_MATCH_1}")
  elseif(line MATCHES "kDesktopId = \"([^\"]+)\"")
    set(MORVANE_DESKTOP_ID "${CMAKE_MATCH_1}")
  endif()
endforeach()

# The Debian changelog's top entry gives the package revision and the release date.
set(changelog ${CMAKE_SOURCE_DIR}/data/debian/changelog)
file(STRINGS ${changelog} changelog_lines)
list(GET changelog_lines 0 top)
if(NOT top MATCHES "^morvane \\(([^)]+)-([^)-]+)\\)")
  message(FATAL_ERROR "${changelog}: the first line names no version")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${changelog} begins with ${CMAKE_MATCH_1}, the project is "
                      "${PROJECT_VERSION}: add an entry for it")
endif()
set(MORVANE_DEBIAN_REVISION "${CMAKE_MATCH_2}")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months "${CMAKE_MATCH_2}" month)
    math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
    string(LENGTH "${month}" length)
    if(length EQUAL 1)
      set(month "0${month}")
    endif()
    set(day "${CMAKE_MATCH_1}")
    string(LENGTH "${day}" length)
    if(length EQUAL 1)
      set(day "0${day}")
    endif()
    set(MORVANE_RELEASE_DATE "${CMAKE_MATCH_3}-${month}-${day}")
    break()
  endif()
endforeach()

# Files made at build time: the ones with built-in values, gzip'd documentation (-n: no time
# stamp, so that the package is reproducible) and the PNG icons rendered from the SVG.
set(pkgdir ${CMAKE_BINARY_DIR}/package)
configure_file(${CMAKE_SOURCE_DIR}/data/debian/copyright.in ${pkgdir}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/${MORVANE_DESKTOP_ID}.metainfo.xml.in
               ${pkgdir}/${MORVANE_DESKTOP_ID}.metainfo.xml @ONLY)
# The manual pages carry the project's version and the release date.
foreach(page morvane.1 morvane.ja.1)
  configure_file(${CMAKE_SOURCE_DIR}/data/man/${page}.in ${pkgdir}/man/${page} @ONLY)
endforeach()
set(generated "")
foreach(pair "${CMAKE_SOURCE_DIR}/data/debian/changelog;changelog.Debian.gz"
             "${pkgdir}/man/morvane.1;man/morvane.1.gz"
             "${pkgdir}/man/morvane.ja.1;man/ja/morvane.1.gz")
  list(GET pair 0 source)
  list(GET pair 1 output)
  get_filename_component(folder ${pkgdir}/${output} DIRECTORY)
  add_custom_command(OUTPUT ${pkgdir}/${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND gzip -9nc ${source} > ${pkgdir}/${output}
    DEPENDS ${source} VERBATIM)
  list(APPEND generated ${pkgdir}/${output})
endforeach()

set(MORVANE_ICON_SIZES 16 22 24 32 48 64 128 256)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  foreach(size IN LISTS MORVANE_ICON_SIZES)
    set(png ${pkgdir}/icons/${size}x${size}/morvane.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${pkgdir}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/data/morvane.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/data/morvane.svg VERBATIM)
    list(APPEND generated ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(WARNING "rsvg-convert (Debian: librsvg2-bin) not found: the PNG icons are left out")
endif()
add_custom_target(morvane_package_files ALL DEPENDS ${generated})

install(TARGETS morvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The web view plugin in the program's private library folder, where the program looks for it
# (MORVANE_PLUGIN_DIR); a library that is loaded, not run.
install(TARGETS morvane_webview LIBRARY DESTINATION ${MORVANE_PLUGIN_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# A stripped install (CPack, cmake --install --strip) also drops the sections Debian's own
# tools drop: the compiler's identification and the old-style notes.
if(CMAKE_STRIP)
  foreach(file ${CMAKE_INSTALL_BINDIR}/morvane ${MORVANE_PLUGIN_DIR}/morvane_webview.so)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endforeach()
endif()
install(FILES ${CMAKE_SOURCE_DIR}/data/${MORVANE_DESKTOP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkgdir}/${MORVANE_DESKTOP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/data/morvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${pkgdir}/man/morvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pkgdir}/man/ja/morvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
# The README keeps its links to docs/ working where it is installed.
set(MORVANE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/morvane)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${pkgdir}/copyright ${pkgdir}/changelog.Debian.gz
        DESTINATION ${MORVANE_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME morvane)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs DESTINATION ${MORVANE_DOCDIR}
        FILES_MATCHING PATTERN "*.png" PATTERN "*.md")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "morvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${MORVANE_DEBIAN_REVISION}")
set(CPACK_PACKAGE_CONTACT "${MORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CGI development kit with a Japanese user interface")
# One line each, within lintian's 80 columns once CPack has indented them.
set(CPACK_PACKAGE_DESCRIPTION [[
Morvane edits one CGI script at a time and tries it in three ways without
leaving the window: it runs the script with the CGI environment of a request,
requests it from a local web server, and shows it in an embedded browser with
form data. Shift-JIS and EUC-JP scripts are converted at every boundary; the
user interface is in Japanese.]])
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MORVANE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
# The shared libraries' packages (Qt, QScintilla) come from the binary's own links. libcurl is
# loaded at the first request, so the links do not show it: named here (7.85 brings
# CURLOPT_PROTOCOLS_STR).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Any Japanese Gothic font serves the panes (fontconfig finds a monospaced one); Noto's is the
# one tested. The emoji font only fills in what the panes show of UTF-8 scripts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "perl, fonts-noto-cjk | fonts-japanese-gothic, libcurl4 (>= 7.85.0)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libcgi-pm-perl, qt6-translations-l10n, lighttpd | apache2, fonts-noto-color-emoji")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX "${MORVANE_PACKAGE_PREFIX}")
# The package's copy of the binary loses its debug information; the build's own keeps it.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
