# Installation into the usual places and the Debian package.
include(GNUInstallDirs)

install(TARGETS morvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/morvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/morvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The README keeps its links to docs/ working where it is installed.
set(MORVANE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/morvane)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${MORVANE_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs DESTINATION ${MORVANE_DOCDIR}
        FILES_MATCHING PATTERN "*.png" PATTERN "*.md")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "morvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Quelbrix <morvane@quelbrix.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CGI development kit with a Japanese user interface")
set(CPACK_PACKAGE_DESCRIPTION
    "Edit one CGI script, run it with the CGI environment of a request, request it from a\n local web server and see it in an embedded browser; Shift-JIS and EUC-JP scripts are\n converted at every boundary.")
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
# The shared libraries' packages (Qt, QScintilla, libcurl) come from the binary's own links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "perl, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcgi-pm-perl, qt6-translations-l10n, lighttpd | apache2")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
include(CPack)
