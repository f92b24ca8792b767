# What the build puts beside the programs and what `cmake --install` and
# `cpack -G DEB` ship: the programs in bin/, the demo country in share/qxview/demo,
# the desktop entry, the types of OpenStreetMap files and the icon theme files. The build tree holds the same share/
# layout under ${CMAKE_BINARY_DIR}/share, so a viewer started from the build finds the
# demo just as an installed one does.
include(GNUInstallDirs)

option(QX_BUILD_DEMO "Write the demo country at build time (installed to share/qxview/demo)" ON)

set(QX_SHARE_DIR ${CMAKE_BINARY_DIR}/share)
set(QX_ICON_SIZES 16 22 24 32 48 64 128 256)

if(QX_BUILD_DEMO)
  set(demo_dir ${QX_SHARE_DIR}/qxview/demo)
  set(demo_stamp ${CMAKE_BINARY_DIR}/demo-data.stamp)
  add_custom_command(
    OUTPUT ${demo_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${demo_dir}
    COMMAND $<TARGET_FILE:qxgen> ${demo_dir} > ${CMAKE_BINARY_DIR}/demo-data.log
    COMMAND ${CMAKE_COMMAND} -E touch ${demo_stamp}
    DEPENDS qxgen
    COMMENT "Writing the demo country into ${demo_dir}"
    VERBATIM)
  add_custom_target(demo_data ALL DEPENDS ${demo_stamp})
endif()

set(icon_stamp ${CMAKE_BINARY_DIR}/icons.stamp)
add_custom_command(
  OUTPUT ${icon_stamp}
  COMMAND $<TARGET_FILE:qxicon> ${QX_SHARE_DIR}/icons/hicolor ${QX_ICON_SIZES}
  COMMAND ${CMAKE_COMMAND} -E touch ${icon_stamp}
  DEPENDS qxicon
  COMMENT "Writing the icon theme files"
  VERBATIM)
add_custom_target(app_icons ALL DEPENDS ${icon_stamp})

# The importer installs itself and its default style (tools/import).
install(TARGETS qxview qxgen qxinfo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(QX_BUILD_DEMO)
  install(DIRECTORY ${QX_SHARE_DIR}/qxview/demo DESTINATION ${CMAKE_INSTALL_DATADIR}/qxview)
endif()
install(DIRECTORY ${QX_SHARE_DIR}/icons DESTINATION ${CMAKE_INSTALL_DATADIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/qxview.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The types of OpenStreetMap files, so that a file manager offers the viewer for them.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/qxview-osm.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

set(CPACK_PACKAGE_NAME qxview)
set(CPACK_PACKAGE_VENDOR "qxview developers")
set(CPACK_PACKAGE_CONTACT "qxview developers <qxview@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Viewer for a country's vector map")
set(CPACK_PACKAGE_DESCRIPTION
    "Look at the vector map of one country, ask what lies at a point, find a settlement, measure distances and print the view. Comes with an invented demo country.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# Without it Qt's own buttons and dialogs stay English; the viewer works either way.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
