# The libraries of the Windows program (cmake/windows-toolchain.cmake): the static libraries of
# scripts/build-windows-deps under TESSARO_WINDOWS_DEPS, the header-only ones from the build
# machine's Debian packages (headers only), and the system's own DLLs. The targets carry the names
# the Linux build finds, so that the rest of the build is the same.
set(deps ${TESSARO_WINDOWS_DEPS})
if(NOT EXISTS ${deps}/lib/libssl.a)
  message(FATAL_ERROR "The Windows libraries are not in ${deps}: run scripts/build-windows-deps")
endif()

# Headers of Debian's packages, used as headers (no library of theirs is linked).
set(TESSARO_HEADER_DIR ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${TESSARO_HEADER_DIR})
foreach(dir boost spdlog fmt CLI)
  if(NOT EXISTS ${TESSARO_HEADER_DIR}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${TESSARO_HEADER_DIR}/${dir} SYMBOLIC)
  endif()
endforeach()

# A library of the prefix (FILE, static) with what it needs itself (LIBS), or an interface of
# LIBS alone; DEFS for its users.
function(tessaro_windows_target name)
  cmake_parse_arguments(arg "" "FILE" "LIBS;DEFS" ${ARGN})
  if(arg_FILE)
    add_library(${name} STATIC IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${deps}/lib/${arg_FILE})
  else()
    add_library(${name} INTERFACE IMPORTED GLOBAL)
  endif()
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${deps}/include"
    INTERFACE_LINK_LIBRARIES "${arg_LIBS}"
    INTERFACE_COMPILE_DEFINITIONS "${arg_DEFS}")
endfunction()

tessaro_windows_target(Boost::headers LIBS "ws2_32;mswsock" DEFS "_WIN32_WINNT=0x0A00;WIN32_LEAN_AND_MEAN;NOMINMAX")
set_property(TARGET Boost::headers APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${TESSARO_HEADER_DIR})
tessaro_windows_target(OpenSSL::Crypto FILE libcrypto.a LIBS "ws2_32;crypt32;bcrypt;user32;advapi32;shell32")
tessaro_windows_target(OpenSSL::SSL FILE libssl.a LIBS OpenSSL::Crypto)
tessaro_windows_target(spdlog::spdlog LIBS Boost::headers DEFS "SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY;SPDLOG_EOL=\"\\n\"")
tessaro_windows_target(PkgConfig::ODBC LIBS odbc32)
# The service calls the driver manager on Windows (src/sql/connection.cpp).
tessaro_windows_target(PkgConfig::ODBCINST LIBS "odbc32;odbccp32")
tessaro_windows_target(PkgConfig::ZSTD FILE libzstd.a)
tessaro_windows_target(PkgConfig::NGHTTP2 FILE libnghttp2.a DEFS NGHTTP2_STATICLIB)
tessaro_windows_target(PkgConfig::SQLITE3 FILE libsqlite3.a)
tessaro_windows_target(tessaro_icudata FILE libicudata.a)
tessaro_windows_target(PkgConfig::ICU FILE libicuuc.a LIBS tessaro_icudata DEFS U_STATIC_IMPLEMENTATION)
tessaro_windows_target(PkgConfig::SYSTEMD)
tessaro_windows_target(CURL::libcurl FILE libcurl.a LIBS "PkgConfig::NGHTTP2;OpenSSL::SSL;ws2_32;crypt32;wldap32;normaliz"
  DEFS CURL_STATICLIB)
find_package(Threads REQUIRED)
set(ODBC_INCLUDE_DIRS "")
set(ODBC_LIBDIR "")
set(CLI11_FOUND TRUE)

# The system's headers before any other: the ODBC headers (sql.h) need windows.h, and Asio wants
# winsock2.h before it.
add_compile_definitions(_WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX _POSIX_THREAD_SAFE_FUNCTIONS)
add_compile_options("SHELL:-include winsock2.h" "SHELL:-include windows.h")
