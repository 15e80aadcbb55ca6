# qovra_host_tool(<out_var> <name> <source> [pkg-config modules...])
#
# A build-time tool runs on the build machine. A native build makes it as a
# target of tools/; a cross build compiles it here, with the build machine's
# own compiler and libraries, in the calling folder (whose commands may then
# depend on it). <out_var> is what a custom command's COMMAND and DEPENDS take.
function(qovra_host_tool out_var name source)
  if(NOT CMAKE_CROSSCOMPILING)
    set(${out_var} ${name} PARENT_SCOPE)
    return()
  endif()
  set(path ${CMAKE_CURRENT_BINARY_DIR}/${name}-native)
  set(flags "")
  if(ARGN)
    string(REPLACE ";" " " modules "${ARGN}")
    set(flags "$(pkg-config --cflags --libs ${modules})")
  endif()
  add_custom_command(
    OUTPUT ${path}
    COMMAND sh -c "c++ -std=c++20 -O2 -o \"$0\" \"$1\" ${flags}" ${path} ${source}
    DEPENDS ${source}
    COMMENT "Building ${name} for the build machine"
    VERBATIM)
  set(${out_var} ${path} PARENT_SCOPE)
endfunction()
