# The languages the program speaks, one catalogue each in po/ (listed in
# po/LINGUAS), and their compiler, for both programs: the Linux one reads
# the compiled catalogues through gettext, the Windows one carries them
# inside. Sets QOVRA_LANGUAGES and QOVRA_MSGFMT.

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/po/LINGUAS")
file(STRINGS "${PROJECT_SOURCE_DIR}/po/LINGUAS" qovra_linguas_lines)
set(QOVRA_LANGUAGES)
foreach(line IN LISTS qovra_linguas_lines)
  string(STRIP "${line}" line)
  if(line AND NOT line MATCHES "^#")
    list(APPEND QOVRA_LANGUAGES ${line})
  endif()
endforeach()

qovra_require_program(gettext QOVRA_MSGFMT msgfmt)

# qovra_compile_catalogue(<po file> <mo file> [<msgfmt options>...])
# The compiled catalogue, checked as msgfmt checks translations: a
# translation whose directives do not match its English text fails the
# build.
function(qovra_compile_catalogue po mo)
  get_filename_component(folder "${mo}" DIRECTORY)
  get_filename_component(name "${po}" NAME)
  add_custom_command(
    OUTPUT "${mo}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND ${QOVRA_MSGFMT} --check ${ARGN} --output-file=${mo} ${po}
    DEPENDS "${po}"
    COMMENT "Compiling the catalogue ${name}"
    VERBATIM)
endfunction()
