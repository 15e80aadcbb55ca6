# qovra_embed(<target> <symbol> <file>)
#
# Links the bytes of <file> into <target> as `qovra::resources::<symbol>`
# (a std::string_view declared in the generated header
# "resources/<symbol>.hpp"). The data is pulled in with the assembler's
# .incbin, so large files (the 1 MB icon) cost no compile time, and the build
# reruns when the file changes.
function(qovra_embed target symbol file)
  set(gen "${CMAKE_BINARY_DIR}/generated")
  set(asm "${gen}/resources/${symbol}.S")
  set(hdr "${gen}/resources/${symbol}.hpp")
  set(src "${gen}/resources/${symbol}.cpp")
  # Read-only data in the object format of the target: ELF, or PE/COFF.
  if(WIN32)
    set(section ".section .rdata,\"dr\"")
    set(stack_note "")
  else()
    set(section ".section .rodata")
    set(stack_note "    .section .note.GNU-stack,\"\",@progbits\n")
  endif()
  file(WRITE "${asm}.in"
"    ${section}
    .balign 16
    .global qovra_res_${symbol}_begin
    .global qovra_res_${symbol}_end
qovra_res_${symbol}_begin:
    .incbin \"${file}\"
qovra_res_${symbol}_end:
    .byte 0
${stack_note}")
  configure_file("${asm}.in" "${asm}" COPYONLY)
  file(WRITE "${hdr}.in"
"#pragma once
#include <string_view>

namespace qovra::resources {
// Embedded at build time from ${file}.
extern const std::string_view ${symbol};
}  // namespace qovra::resources
")
  configure_file("${hdr}.in" "${hdr}" COPYONLY)
  file(WRITE "${src}.in"
"#include \"resources/${symbol}.hpp\"

extern \"C\" const char qovra_res_${symbol}_begin[];
extern \"C\" const char qovra_res_${symbol}_end[];

namespace qovra::resources {
const std::string_view ${symbol}(qovra_res_${symbol}_begin,
                                 static_cast<std::size_t>(qovra_res_${symbol}_end - qovra_res_${symbol}_begin));
}  // namespace qovra::resources
")
  configure_file("${src}.in" "${src}" COPYONLY)
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${file}" LANGUAGE ASM)
  target_sources(${target} PRIVATE "${asm}" "${src}")
  target_include_directories(${target} PUBLIC "${gen}")
endfunction()
