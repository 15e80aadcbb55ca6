# The hardening Debian builds every package with (dpkg-buildflags with
# hardening=+all: stack protector, format checks, _FORTIFY_SOURCE, PIE,
# RELRO and immediate binding), plus stack clash and control-flow protection,
# which Debian's later releases add to the same set.

add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i[3-6]86)$")
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fcf-protection>)
endif()
# The checks need the optimiser: a Debug build goes without them.
add_compile_definitions($<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<NOT:$<CONFIG:Debug>>>:_FORTIFY_SOURCE=2>)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
add_link_options(-Wl,-z,relro -Wl,-z,now)
