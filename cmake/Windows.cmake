# The Windows build's libraries and flags. Everything comes from the prefix
# that scripts/windows-deps.sh makes (QOVRA_WINDOWS_DEPS): PCRE2 and
# GoogleTest cross-built, the headers-only libraries, the WebView2 SDK.

if(NOT QOVRA_WINDOWS_DEPS OR NOT EXISTS ${QOVRA_WINDOWS_DEPS}/.complete)
  message(FATAL_ERROR "the Windows build needs -DQOVRA_WINDOWS_DEPS=<folder>: run scripts/windows-deps.sh, "
                      "which makes the folder and prints it (scripts/test-windows.sh does both)")
endif()
set(QOVRA_WEBVIEW2_SDK ${QOVRA_WINDOWS_DEPS}/webview2)

# The C and C++ run times are linked in: the program needs no DLL of ours
# beyond the WebView2 loader. Hardening as far as the PE format and mingw
# offer it: address space randomisation (64-bit), no execution of data, and
# the stack protector with its checked string functions.
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_compile_definitions($<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<NOT:$<CONFIG:Debug>>>:_FORTIFY_SOURCE=2>)
add_link_options(-static -fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
# Windows 10 and later; the newer calls are looked up at run time.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

add_library(qovra_pcre2 INTERFACE)
target_include_directories(qovra_pcre2 SYSTEM INTERFACE ${QOVRA_WINDOWS_DEPS}/include)
target_link_libraries(qovra_pcre2 INTERFACE ${QOVRA_WINDOWS_DEPS}/lib/libpcre2-8.a)
target_compile_definitions(qovra_pcre2 INTERFACE PCRE2_STATIC)
add_library(PkgConfig::PCRE2 ALIAS qovra_pcre2)

add_library(qovra_nlohmann_json INTERFACE)
target_include_directories(qovra_nlohmann_json SYSTEM INTERFACE ${QOVRA_WINDOWS_DEPS}/include)
add_library(nlohmann_json::nlohmann_json ALIAS qovra_nlohmann_json)

add_library(qovra_boost_headers INTERFACE)
target_include_directories(qovra_boost_headers SYSTEM INTERFACE ${QOVRA_WINDOWS_DEPS}/include)
# Boost's random UUIDs come from the system's cryptographic provider.
target_link_libraries(qovra_boost_headers INTERFACE bcrypt)
add_library(Boost::headers ALIAS qovra_boost_headers)
# Boost.URL is compiled once from its single-file source.
# Written only when it changes, so a new configure does not rebuild it.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/boost_url.cpp CONTENT "#include <boost/url/src.hpp>\n" @ONLY)
add_library(qovra_boost_url STATIC ${CMAKE_BINARY_DIR}/generated/boost_url.cpp)
target_link_libraries(qovra_boost_url PUBLIC qovra_boost_headers)
target_compile_definitions(qovra_boost_url PUBLIC BOOST_URL_STATIC_LINK)
add_library(Boost::url ALIAS qovra_boost_url)

find_package(Threads REQUIRED)

# The loader the program loads at run time, from beside itself.
set(QOVRA_WEBVIEW2_LOADER ${QOVRA_WEBVIEW2_SDK}/WebView2Loader.dll)
