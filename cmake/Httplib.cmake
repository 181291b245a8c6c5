# cpp-httplib, which `atsreport serve` answers HTTP with, as the target atsreport::httplib.
#
# Debian's libcpp-httplib-dev is not header-only: httplib.h only declares, libcpp-httplib.so holds
# the code, built with TLS, zlib and brotli. Its classes have members only under those
# CPPHTTPLIB_*_SUPPORT macros (Request::ssl), so every file that includes the header must define
# exactly the macros the library was built with, or the server and the library disagree about a
# Request's layout. They come from its pkg-config file, never from us. The server itself never
# turns TLS on. Elsewhere upstream's own CMake package (httplib::httplib) is used.
find_package(Threads REQUIRED)
pkg_check_modules(CPP_HTTPLIB QUIET IMPORTED_TARGET cpp-httplib>=0.11)
add_library(atsreport_httplib INTERFACE)
add_library(atsreport::httplib ALIAS atsreport_httplib)
if(CPP_HTTPLIB_FOUND)
  message(STATUS "cpp-httplib ${CPP_HTTPLIB_VERSION} (pkg-config): ${CPP_HTTPLIB_LINK_LIBRARIES}")
  target_link_libraries(atsreport_httplib INTERFACE PkgConfig::CPP_HTTPLIB Threads::Threads)
else()
  find_package(httplib 0.11 CONFIG QUIET)
  if(NOT httplib_FOUND)
    message(FATAL_ERROR "cpp-httplib was found neither by pkg-config (cpp-httplib.pc) nor as a CMake "
                        "package (httplibConfig.cmake): run scripts/install-deps.sh "
                        "(Debian: libcpp-httplib-dev)")
  endif()
  message(STATUS "cpp-httplib ${httplib_VERSION} (CMake package)")
  target_link_libraries(atsreport_httplib INTERFACE httplib::httplib Threads::Threads)
endif()
