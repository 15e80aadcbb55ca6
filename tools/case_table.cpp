// Build tool: writes the Unicode simple lower-case mappings as C++ table
// rows, "{0x0041, 0x0061},", one per letter that changes, in code point
// order. They are read from glibc's C.UTF-8 locale on the build machine, so
// every program built here lowers letters alike, whatever its C library.
// Usage: qovra-case-table <output.inc>
#include <locale.h>
#include <wctype.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qovra-case-table <output.inc>\n");
    return EXIT_FAILURE;
  }
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (utf8 == locale_t{}) {
    std::fprintf(stderr, "qovra-case-table: the C.UTF-8 locale is missing\n");
    return EXIT_FAILURE;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return EXIT_FAILURE;
  }
  int rows = 0;
  for (wint_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    wint_t lower = towlower_l(c, utf8);
    if (lower == c) continue;
    std::fprintf(out, "{0x%05X, 0x%05X},\n", static_cast<unsigned>(c), static_cast<unsigned>(lower));
    ++rows;
  }
  freelocale(utf8);
  if (std::fclose(out) != 0 || rows < 1000) {
    std::fprintf(stderr, "qovra-case-table: writing %s failed or the locale has no case mappings\n", argv[1]);
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
