# Installation and the Debian package (cpack -G DEB, or the `package` target).
# The program and its plug-in helper live in lib/saldomir (the program finds the helper
# beside itself, and a program there keeps its data in ~/.local/share/Saldomir); bin/ holds
# links to it. Runtime dependencies are computed by dpkg-shlibdeps; only the Qt plug-ins the
# program loads at run time, which no linker sees, are named.
include(GNUInstallDirs)

set(_pkg "${CMAKE_CURRENT_LIST_DIR}")
set(_pkg_out "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${_pkg_out}/bin")

install(TARGETS saldomir saldomir_pluginrunner RUNTIME DESTINATION lib/saldomir)
foreach(_link saldomir Saldomir)
  file(CREATE_LINK ../lib/saldomir/Saldomir "${_pkg_out}/bin/${_link}" SYMBOLIC)
  install(FILES "${_pkg_out}/bin/${_link}" DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

install(FILES "${_pkg}/org.saldomir.Saldomir.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${_pkg}/org.saldomir.Saldomir.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES "${_pkg}/saldomir.service" DESTINATION lib/systemd/user)

# The licence, in the machine-readable form Debian reads (the program links QScintilla, GPL-3.0).
install(FILES "${_pkg}/copyright" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/saldomir)

# Man pages are installed compressed, as Debian keeps them.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT "${_pkg_out}/saldomir.1.gz"
  COMMAND "${GZIP_PROGRAM}" -9n -c "${_pkg}/saldomir.1" > "${_pkg_out}/saldomir.1.gz"
  DEPENDS "${_pkg}/saldomir.1" VERBATIM)
file(CREATE_LINK saldomir.1.gz "${_pkg_out}/Saldomir.1.gz" SYMBOLIC)
install(FILES "${_pkg_out}/saldomir.1.gz" "${_pkg_out}/Saldomir.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The icon in the hicolor sizes, drawn by the program's own picture code.
set(_icon_sizes 16 22 24 32 48 64 128 256)
add_executable(sdm_icons "${PROJECT_SOURCE_DIR}/tools/icons/icons.cpp")
target_link_libraries(sdm_icons PRIVATE saldomir_face)
set(_icon_files)
foreach(_s IN LISTS _icon_sizes)
  list(APPEND _icon_files "${_pkg_out}/icons/${_s}x${_s}/apps/saldomir.png")
endforeach()
add_custom_command(OUTPUT ${_icon_files}
  COMMAND sdm_icons "${_pkg_out}/icons" ${_icon_sizes}
  DEPENDS sdm_icons VERBATIM)
add_custom_target(saldomir_package_files ALL DEPENDS ${_icon_files} "${_pkg_out}/saldomir.1.gz")
install(DIRECTORY "${_pkg_out}/icons/" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME saldomir)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Saldomir")
set(CPACK_PACKAGE_CONTACT "Saldomir developers <saldomir@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch the balances of mobile and Internet accounts")
set(CPACK_PACKAGE_DESCRIPTION
    "Saldomir logs into the self-service site of each operator account in an embedded\n"
    "browser, reads the balance and what else the site shows, keeps each result in a\n"
    "history database and computes the daily change, the real spending per day and the\n"
    "days until zero. It sits in the notification area, or runs as a user service with an\n"
    "information web page and mail reports.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time: the windowing plug-ins and the history's SQL drivers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mdbtools")
include(CPack)
