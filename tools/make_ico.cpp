// Build tool: packs square images into one Windows icon file (.ico). An
// image given as raw straight 8-bit RGBA (what qovra-render-icon writes for
// ".rgba") is stored as an uncompressed 32-bit DIB with its mask, which
// every icon reader takes; a ".png" image is stored as it is, the form
// Windows wants for the 256-pixel entry.
// Usage: qovra-make-ico <output.ico> <side>=<image.rgba|image.png>...
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Entry {
  int side = 0;
  Bytes data;
};

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "qovra-make-ico: %s\n", message.c_str());
  std::exit(EXIT_FAILURE);
}

void put16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xff));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}

void put32(Bytes& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

std::uint32_t big_endian32(const Bytes& in, std::size_t at) {
  return std::uint32_t{in[at]} << 24 | std::uint32_t{in[at + 1]} << 16 | std::uint32_t{in[at + 2]} << 8 |
         std::uint32_t{in[at + 3]};
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A PNG entry must say the size the directory claims for it.
Bytes checked_png(Bytes png, int side, const std::string& path) {
  static constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (png.size() < 24 || !std::equal(signature.begin(), signature.end(), png.begin()))
    die(path + " is not a PNG file");
  if (big_endian32(png, 16) != static_cast<std::uint32_t>(side) ||
      big_endian32(png, 20) != static_cast<std::uint32_t>(side))
    die(path + " is not " + std::to_string(side) + " pixels square");
  return png;
}

// The icon form of a DIB: a BITMAPINFOHEADER whose height counts the colour
// rows and the mask rows, BGRA rows bottom to top, then a 1-bit mask (set
// where the pixel is fully transparent) for readers that ignore alpha.
Bytes dib_from_rgba(const Bytes& rgba, int side, const std::string& path) {
  const auto n = static_cast<std::size_t>(side);
  if (rgba.size() != n * n * 4) die(path + " is not " + std::to_string(side) + " pixels square RGBA");
  const std::size_t mask_stride = (n + 31) / 32 * 4;
  Bytes out;
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(side));
  put32(out, static_cast<std::uint32_t>(side) * 2);
  put16(out, 1);   // planes
  put16(out, 32);  // bits per pixel
  put32(out, 0);   // BI_RGB
  put32(out, static_cast<std::uint32_t>(n * n * 4 + mask_stride * n));
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  for (std::size_t row = n; row-- > 0;) {
    for (std::size_t x = 0; x < n; ++x) {
      const std::uint8_t* p = &rgba[(row * n + x) * 4];
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  for (std::size_t row = n; row-- > 0;) {
    Bytes mask(mask_stride, 0);
    for (std::size_t x = 0; x < n; ++x) {
      if (rgba[(row * n + x) * 4 + 3] == 0) mask[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
    out.insert(out.end(), mask.begin(), mask.end());
  }
  return out;
}

Entry read_entry(const std::string& argument) {
  const auto equals = argument.find('=');
  if (equals == std::string::npos) die("expected <side>=<image>, got " + argument);
  const int side = std::atoi(argument.substr(0, equals).c_str());
  if (side <= 0 || side > 256) die("the side must be 1 to 256 pixels, got " + argument);
  const std::string path = argument.substr(equals + 1);
  if (ends_with(path, ".png")) return {side, checked_png(read_file(path), side, path)};
  if (ends_with(path, ".rgba")) return {side, dib_from_rgba(read_file(path), side, path)};
  die(path + ": only .rgba and .png images can be packed");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) die("usage: qovra-make-ico <output.ico> <side>=<image.rgba|image.png>...");
  std::vector<Entry> entries;
  for (int i = 2; i < argc; ++i) entries.push_back(read_entry(argv[i]));

  // ICONDIR, one ICONDIRENTRY per image (a side of 256 is written as 0),
  // then the images in the same order.
  Bytes out;
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<unsigned>(entries.size()));
  auto offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const Entry& entry : entries) {
    out.push_back(static_cast<std::uint8_t>(entry.side % 256));
    out.push_back(static_cast<std::uint8_t>(entry.side % 256));
    out.push_back(0);  // colours in the palette: none
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<std::uint32_t>(entry.data.size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(entry.data.size());
  }
  for (const Entry& entry : entries) out.insert(out.end(), entry.data.begin(), entry.data.end());

  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file.flush()) die(std::string("cannot write ") + argv[1]);
  return EXIT_SUCCESS;
}
