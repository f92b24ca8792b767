# Installs the build into a fresh prefix and checks what a user's machine gets:
#   cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
if(NOT BUILD_DIR OR NOT PREFIX)
  message(FATAL_ERROR "BUILD_DIR and PREFIX must be given")
endif()
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(expected
    bin/qxview bin/qxgen bin/qxinfo
    "share/qxview/demo/class/qx.dat"
    "share/qxview/demo/data/qx.A()" "share/qxview/demo/data/qx.B()"
    "share/qxview/demo/data/qx.Avv" "share/qxview/demo/data/qx.Bvv"
    "share/qxview/demo/data/qx.2" "share/qxview/demo/data/qx.3"
    share/applications/qxview.desktop
    share/mime/packages/qxview-osm.xml
    share/icons/hicolor/scalable/apps/qxview.svg)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/qxview.png)
endforeach()
if(EXPECT_IMPORTER)
  list(APPEND expected bin/qximport share/qxview/osm-default-style.json)
endif()
set(missing "")
foreach(f IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${f}")
    list(APPEND missing "${f}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "missing from the installed tree: ${missing}")
endif()

file(READ ${PREFIX}/share/applications/qxview.desktop desktop)
foreach(line "Exec=qxview" "Icon=qxview" "Type=Application")
  string(FIND "${desktop}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()

# The installed viewer, started without --data, finds the demo country beside it.
set(picture ${PREFIX}/../first-start.png)
file(REMOVE ${picture})
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                        ${PREFIX}/bin/qxview --size 320x200 --render ${picture}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${picture})
  message(FATAL_ERROR "the installed qxview did not start on the demo: ${rc} ${err}")
endif()
