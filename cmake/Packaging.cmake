# `make package`: Debian packages of what `cmake --install` installs, with their dependencies
# found by dpkg-shlibdeps, installed under /usr: atsreport (library, headers, CMake package,
# pkg-config file, tool, manual page) and, when the Python module is built, python3-atsreport.
# The module is a package of its own as Debian names Python modules: a plant that only runs the
# tool does not pull in the interpreter, numpy and pandas, and the module, which carries its own
# copy of the library, needs nothing from atsreport.

# What Debian wants beside the files: the copyright in its machine-readable form, the changelog
# of a native package, and the NOTICE that the license asks to pass on.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog
               @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(atsreport_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES packaging/copyright NOTICE ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET atsreport_python)
  install(FILES packaging/copyright NOTICE ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-atsreport COMPONENT python
          EXCLUDE_FROM_ALL)
endif()

# The web server's system service: a systemd unit, neither enabled nor started on install, and the
# options it runs with in /etc/default (a conffile). They are a component of their own, outside
# `cmake --install` (a prefix of one's own has no business in /etc or /lib), that goes into the
# atsreport package beside the tool it runs.
install(FILES packaging/atsreport-serve.service DESTINATION /lib/systemd/system COMPONENT service
        EXCLUDE_FROM_ALL)
install(FILES packaging/atsreport.default DESTINATION /etc/default RENAME atsreport
        COMPONENT service EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME atsreport)
set(CPACK_PACKAGE_VENDOR "the atsreport developers")
set(CPACK_PACKAGE_CONTACT "atsreport developers <atsreport@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "reads test programs and logs of an automated test system")
# The extended description; CPack indents each line and turns the empty one into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A library with a command-line tool that reads the data of an automated test
system: test program documents (.prg) and Access/Jet databases (.mdb) with
the catalogues of test items and the daily logs of every test program.

The atsreport tool answers which test items and variables a station knows,
what a test program runs, which units were tested when and what a unit
logged, as tables or JSON, and loads a station into PostgreSQL. Its web
server shows the yield of a plant's stations as pages; the service
atsreport-serve runs it, once enabled. The package also holds the shared
library, its headers, a CMake package and a pkg-config file for hosts of
the library.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # atsreport_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The library's shlibs entry, and ldconfig run by a trigger once per dpkg run.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# postinst creates the service's system user with adduser.
set(CPACK_DEBIAN_ATSREPORT_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_ATSREPORT_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/atsreport/triggers ${PROJECT_SOURCE_DIR}/packaging/atsreport/conffiles
    ${PROJECT_SOURCE_DIR}/packaging/atsreport/postinst ${PROJECT_SOURCE_DIR}/packaging/atsreport/prerm
    ${PROJECT_SOURCE_DIR}/packaging/atsreport/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL atsreport service)
set(CPACK_DEBIAN_ATSREPORT_PACKAGE_NAME atsreport)
set(CPACK_DEBIAN_ATSREPORT_FILE_NAME DEB-DEFAULT)
if(TARGET atsreport_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-atsreport)
  set(CPACK_DEBIAN_PYTHON_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The extension is built for one interpreter version; numpy and pandas are imported by it.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${ATSREPORT_PYTHON_VERSION}~), python3 (<< ${ATSREPORT_PYTHON_NEXT_VERSION}), \
python3-numpy, python3-pandas")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
      ${PROJECT_SOURCE_DIR}/packaging/python3-atsreport/postinst
      ${PROJECT_SOURCE_DIR}/packaging/python3-atsreport/prerm)
  # CPack puts the one summary above it, so the text says first what this package is.
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "This package holds the Python 3 module atsreport. It gives the data of an
automated test system as pandas frames: the tables of its Access/Jet
databases (.mdb) typed, its test program documents (.prg), and a station's
catalogues, programs, logged units, header values and reports.")
endif()
include(CPack)
# One package of the two components: the group takes the component's name, so the
# CPACK_DEBIAN_ATSREPORT_* settings above name it.
cpack_add_component_group(atsreport)
cpack_add_component(atsreport GROUP atsreport)
cpack_add_component(service GROUP atsreport)
