# The program's Windows resources: the icon, drawn from the artwork by the
# same renderer as the window's built-in icon, the version Explorer shows,
# and the application manifest. Needs cmake/AppFacts.cmake.

set(resources_src "${PROJECT_SOURCE_DIR}/host/win32/resources")
set(resources_out "${CMAKE_BINARY_DIR}/generated/win32/resources")
file(MAKE_DIRECTORY "${resources_out}")

qovra_host_tool(icon_renderer qovra-render-icon ${PROJECT_SOURCE_DIR}/tools/render_icon.cpp librsvg-2.0 cairo)
qovra_host_tool(icon_packer qovra-make-ico ${PROJECT_SOURCE_DIR}/tools/make_ico.cpp)

# Small sizes as raw pixels, stored uncompressed; the 256-pixel one as PNG.
set(icon_svg "${PROJECT_SOURCE_DIR}/assets/qovrachat-icon.svg")
set(QOVRA_ICO "${resources_out}/QovraChat.ico")
set(icon_images)
set(icon_arguments)
foreach(side 16 24 32 48 64 256)
  if(side EQUAL 256)
    set(image "${resources_out}/icon-${side}.png")
  else()
    set(image "${resources_out}/icon-${side}.rgba")
  endif()
  add_custom_command(
    OUTPUT "${image}"
    COMMAND ${icon_renderer} "${icon_svg}" ${side} "${image}"
    DEPENDS ${icon_renderer} "${icon_svg}"
    COMMENT "Rendering the ${side}x${side} program icon"
    VERBATIM)
  list(APPEND icon_images "${image}")
  list(APPEND icon_arguments "${side}=${image}")
endforeach()
add_custom_command(
  OUTPUT "${QOVRA_ICO}"
  COMMAND ${icon_packer} "${QOVRA_ICO}" ${icon_arguments}
  DEPENDS ${icon_packer} ${icon_images}
  COMMENT "Packing the program icon"
  VERBATIM)

set(QOVRA_MANIFEST "${resources_out}/QovraChat.exe.manifest")
configure_file("${resources_src}/QovraChat.exe.manifest.in" "${QOVRA_MANIFEST}" @ONLY)
configure_file("${resources_src}/QovraChat.rc.in" "${resources_out}/QovraChat.rc" @ONLY)

# Compiled here rather than as a source of the RC language, which would be
# handed the C++ warning and hardening flags; and so the object is remade
# when the icon or manifest it includes changes.
set(resources_object "${resources_out}/QovraChat.res.obj")
add_custom_command(
  OUTPUT "${resources_object}"
  COMMAND ${CMAKE_RC_COMPILER} --preprocessor=${CMAKE_C_COMPILER} --preprocessor-arg=-E
          --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED
          -O coff -i "${resources_out}/QovraChat.rc" -o "${resources_object}"
  DEPENDS "${resources_out}/QovraChat.rc" "${QOVRA_ICO}" "${QOVRA_MANIFEST}"
  COMMENT "Compiling the program's Windows resources"
  VERBATIM)
add_custom_target(qovra_program_resources DEPENDS "${resources_object}")
target_sources(qovra-chat PRIVATE "${resources_object}")
set_source_files_properties("${resources_object}" TARGET_DIRECTORY qovra-chat
                            PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
add_dependencies(qovra-chat qovra_program_resources)
