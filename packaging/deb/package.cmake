# make deb: the Debian package, made by CPack's DEB generator from the install rules of the main
# CMakeLists.txt, laid out under /usr. The program and the sandbox driver are stripped (CPack runs
# strip; the debug information is dropped), the dependencies come from the shared libraries they
# link (dpkg-shlibdeps), and the maintainer scripts (postinst, prerm, postrm) create the system user
# tessaro and its working directory /var/lib/tessaro and clean up on purge.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "JSON-over-HTTP(S) service in front of a business database")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "tessaro developers <tessaro@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The extended description (the summary above is the first line of the field).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tessaro puts a REST interface with one bearer token in front of the ODBC
database of a medical-supply store's business system: 69 routes over
HTTP/1.1 and HTTP/2, with or without TLS, ACME certificates, a document
store.

The package runs it as the system user tessaro in /var/lib/tessaro under
systemd, and ships the sandbox ODBC driver (an SQLite database in the
business database's dialect) and the OpenAPI document of the interface.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Named by hand: adduser for the maintainer scripts; libcurl, which the ACME client loads when it
# first needs it (dlopen, so dpkg-shlibdeps cannot see it); the ODBC driver of the business
# database (FreeTDS) is the admin's choice.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, libcurl4")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tdsodbc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/prerm ${CMAKE_CURRENT_LIST_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The Debian files of /usr/share/doc/tessaro, installed by the package alone.
set(CPACK_INSTALL_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/doc_files.cmake)
set(TESSARO_DEB_DIR ${CMAKE_CURRENT_LIST_DIR})
include(CPack)
