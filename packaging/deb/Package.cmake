# `make deb`: the Debian package, built by CPack from the install rules.
# The program folder goes to /usr/lib/dokumo (read-only: the programs keep
# their writable files in $XDG_CONFIG_HOME/dokumo/), launchers to /usr/bin,
# desktop entry, icons and AppStream data to /usr/share.
set(DOKUMO_DEB_APPDIR lib/dokumo)  # below /usr

# Marks the installed folder as system-wide (platform/ProgramFolder.h), so
# that even root's writable files stay out of the package's folder.
set(_marker ${CMAKE_BINARY_DIR}/packaging/.system-install)
file(WRITE ${_marker} "Installed by the dokumo Debian package; writable files live in $XDG_CONFIG_HOME/dokumo/.\n")
install(FILES ${_marker} DESTINATION . PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT deb_appdir)

# Launchers: relative links, so /proc/self/exe names the program folder.
foreach(link dokumo-convert:dokumo-convert dokumo:Dokumo)
  string(REPLACE ":" ";" link ${link})
  list(GET link 0 _name)
  list(GET link 1 _target)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/bin)
  file(CREATE_LINK ../${DOKUMO_DEB_APPDIR}/${_target} ${CMAKE_BINARY_DIR}/packaging/bin/${_name} SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/bin/${_name} DESTINATION bin COMPONENT deb_usr)
endforeach()

# copyright and the compressed changelog, as Debian policy asks.
execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION share/doc/dokumo PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT deb_usr)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dokumo)
set(CPACK_PACKAGE_VENDOR Varnhold)
set(CPACK_PACKAGE_CONTACT "Varnhold <dokumo@varnhold.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert PDF files into editable documents")
set(CPACK_PACKAGE_DESCRIPTION
    "Dokumo converts PDF files into DOCX, XLSX, PPTX, HTML, EPUB, plain text and\n"
    "images: a desktop window for lists of files and dokumo-convert, a batch\n"
    "converter for scripts, servers and clusters (--jobs, --shard, --report).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Joined with what dpkg-shlibdeps finds: the metric-compatible faces the
# layout measures with; the script fonts only help.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-thai-tlwg, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://varnhold.example/dokumo")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /)
# The libraries of the program folder depend on each other; dpkg-shlibdeps
# finds them in the staged folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux/usr/${DOKUMO_DEB_APPDIR})
# One build, installed twice: the program folder's components below
# /usr/lib/dokumo, the rest below /usr.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};Dokumo;Unspecified;/usr/${DOKUMO_DEB_APPDIR}"
    "${CMAKE_BINARY_DIR};Dokumo;deb_appdir;/usr/${DOKUMO_DEB_APPDIR}"
    "${CMAKE_BINARY_DIR};Dokumo;desktop;/usr"
    "${CMAKE_BINARY_DIR};Dokumo;deb_usr;/usr")
include(CPack)
