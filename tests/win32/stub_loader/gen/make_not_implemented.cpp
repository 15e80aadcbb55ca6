// Writes, for each named interface of WebView2.h, a class deriving from it
// whose every method (its own and every inherited one but IUnknown's)
// returns E_NOTIMPL, plus the list of interfaces it answers for. The fakes
// of the runtime then override only what they use; the numbered interfaces
// have hundreds of methods between them.
//
// make_not_implemented <WebView2.h> <output.hpp> <interface>...
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Interface {
  std::string base;
  std::vector<std::string> methods;  // "Name(args)" with comments removed
};

std::string strip_comments(std::string text) {
  static const std::regex comment(R"(/\*.*?\*/)");
  text = std::regex_replace(text, comment, "");
  static const std::regex space(R"(\s+)");
  return std::regex_replace(text, space, " ");
}

// The C++ part of the header: "MIDL_INTERFACE(...)" then "    Name : public Base",
// "{", "public:", the pure virtual methods, "};".
std::map<std::string, Interface> parse(std::istream& in) {
  std::map<std::string, Interface> found;
  static const std::regex head(R"(^    ([A-Za-z0-9_]+) : public ([A-Za-z0-9_]+)\s*$)");
  static const std::regex method(R"(virtual\s+HRESULT\s+STDMETHODCALLTYPE\s+([A-Za-z0-9_]+)\s*\((.*)\)\s*=\s*0\s*;)");
  std::string line;
  bool after_midl = false;
  while (std::getline(in, line)) {
    if (line.find("MIDL_INTERFACE(\"") != std::string::npos) {
      after_midl = true;
      continue;
    }
    std::smatch m;
    if (!after_midl || !std::regex_match(line, m, head)) continue;
    after_midl = false;
    Interface& iface = found[m[1]];
    iface.base = m[2];
    std::string pending;
    while (std::getline(in, line) && line.rfind("    };", 0) != 0) {
      pending += line + "\n";
      if (line.find(") = 0;") == std::string::npos) continue;
      std::string decl = strip_comments(pending);
      pending.clear();
      std::smatch d;
      if (!std::regex_search(decl, d, method)) {
        std::cerr << "make_not_implemented: cannot read a method of " << m[1] << ": " << decl << "\n";
        std::exit(1);
      }
      iface.methods.push_back(std::string(d[1]) + "(" + std::string(d[2]) + ")");
    }
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: make_not_implemented <WebView2.h> <output.hpp> <interface>...\n";
    return 2;
  }
  std::ifstream header(argv[1]);
  if (!header) {
    std::cerr << "make_not_implemented: cannot read " << argv[1] << "\n";
    return 1;
  }
  const auto interfaces = parse(header);
  std::ostringstream out;
  out << "// Made at build time from WebView2.h by make_not_implemented.\n"
         "#pragma once\n#include <tuple>\n\n#include \"webview2.hpp\"\n\n"
         "#pragma GCC diagnostic push\n#pragma GCC diagnostic ignored \"-Wunused-parameter\"\n\n"
         "namespace qovra::wv2 {\n\n"
         "// Every method of Interface and of the interfaces it inherits, answering\n"
         "// E_NOTIMPL; Chain lists them, the most derived first.\n"
         "template <class Interface> class NotImplemented;\n\n";
  for (int i = 3; i < argc; ++i) {
    const std::string name = argv[i];
    std::vector<std::string> chain;
    for (std::string at = name; at != "IUnknown";) {
      auto it = interfaces.find(at);
      if (it == interfaces.end()) {
        std::cerr << "make_not_implemented: no interface " << at << " in " << argv[1] << "\n";
        return 1;
      }
      chain.push_back(at);
      at = it->second.base;
    }
    out << "template <>\nclass NotImplemented<" << name << "> : public " << name << " {\n public:\n"
        << "  using Chain = std::tuple<";
    for (size_t c = 0; c < chain.size(); ++c) out << (c ? ", " : "") << chain[c];
    out << ">;\n";
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
      out << "  // " << *c << "\n";
      for (const auto& m : interfaces.at(*c).methods)
        out << "  HRESULT STDMETHODCALLTYPE " << m << " override { return E_NOTIMPL; }\n";
    }
    out << "};\n\n";
  }
  out << "}  // namespace qovra::wv2\n\n#pragma GCC diagnostic pop\n";
  std::ofstream file(argv[2]);
  file << out.str();
  return file ? 0 : 1;
}
