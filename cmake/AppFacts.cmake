# The product's facts that packaging shows (name, version, identifier) are
# read from the compiled-in configuration, so the program and its package
# can never disagree. Sets QOVRA_PRODUCT, QOVRA_VERSION and QOVRA_IDENTIFIER,
# and the maker's name and the runtime's download address below.

set(config_source "${PROJECT_SOURCE_DIR}/src/config/app_config.cpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${config_source}")
file(READ "${config_source}" config_text)

# The values go into resource and installer scripts, whose quoting they
# must not need.
function(qovra_read_app_fact out_var pattern)
  if(NOT config_text MATCHES "${pattern} = \"([^\"\\\\$]+)\"")
    message(FATAL_ERROR "cannot read '${pattern}' from ${config_source}, or it holds a quote, "
                        "backslash or dollar sign")
  endif()
  set(${out_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

qovra_read_app_fact(QOVRA_PRODUCT "\\.name")
qovra_read_app_fact(QOVRA_VERSION "kVersion")
qovra_read_app_fact(QOVRA_IDENTIFIER "\\.identifier")
if(NOT QOVRA_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "the version '${QOVRA_VERSION}' in ${config_source} is not three numbers")
endif()
set(QOVRA_VERSION_QUAD "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
set(QOVRA_VERSION_QUAD_DOTS "${QOVRA_VERSION}.0")

# The maker every package and every Windows file names; the configured
# authors are the service's business, not the packages'.
set(QOVRA_MAKER "Qovra")
# Microsoft's own download of the WebView2 Runtime for users (not its
# developer pages), which the Windows program and its installer point to.
set(QOVRA_RUNTIME_DOWNLOAD_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703")
