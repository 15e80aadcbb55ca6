/*
 * Checks the text of the scripts that build_page_scripts returns, without running them. Index 0
 * defines the post-message function, index 1 the window metadata, and index 2 is the long
 * initialization script put together from fragments. For that one the tests search for fixed
 * pieces and compare their positions. Freshly generated names are checked separately.
 */
#include "bridge/page_scripts.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "bridge/page_names.hpp"

namespace qovra {
namespace {

// Fixed names let the expected texts be written out. The first must turn up as a property defined
// on window, the second as the object that listen pushes to.
const PageNames kNames{"11111111-2222-4333-8444-555555555555", "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"};

TEST(PageNames, AreTwoFreshLowercaseVersion4Uuids) {
  // The 4 opening the third group is the UUID version, and 8, 9, a or b opening the fourth is its
  // variant.
  const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  auto first = PageNames::generate();
  auto second = PageNames::generate();
  for (const auto& name : {first.emit_function, first.listeners_object, second.emit_function})
    EXPECT_TRUE(std::regex_match(name, uuid4)) << name;
  EXPECT_NE(first.emit_function, first.listeners_object);
  EXPECT_NE(first.emit_function, second.emit_function);
}

TEST(PageScripts, PostMessageDefinerIsFixed) {
  auto scripts = build_page_scripts(AppConfig{}, kNames, "main", {"main"});
  EXPECT_TRUE(
      scripts[0].starts_with("Object.defineProperty(window, '__HOST_POST_MESSAGE__', { value: (message) => "
                             "window.ipc.postMessage((\n// "));
  EXPECT_TRUE(scripts[0].ends_with("}\n)(message)) })"));
}

// The window's own label is added at the end if the known labels lack it. The searched lists run
// on to the closing bracket and the map call, so one label too many would fail as well.
TEST(PageScripts, MetadataListsTheKnownLabelsAndThisWindowOnce) {
  auto first = build_page_scripts(AppConfig{}, kNames, "main", {});
  EXPECT_EQ(first[1],
            "Object.defineProperty(window, '__HOST_METADATA__', {\n"
            "  value: {\n"
            "    __windows: [\"main\"].map(function (label) { return { label: label } }),\n"
            "    __currentWindow: { label: \"main\" }\n"
            "  }\n"
            "})");
  auto second = build_page_scripts(AppConfig{}, kNames, "b", {"main", "b"});
  EXPECT_NE(second[1].find("__windows: [\"main\",\"b\"].map("), std::string::npos);
  auto third = build_page_scripts(AppConfig{}, kNames, "c", {"main", "b"});
  EXPECT_NE(third[1].find("__windows: [\"main\",\"b\",\"c\"].map("), std::string::npos);
  EXPECT_NE(third[1].find("__currentWindow: { label: \"c\" }"), std::string::npos);
}

// EXPECT is used because the fatal ASSERT macros need a function returning void. A missing needle
// yields npos, the largest size_t, so the order checks that follow see it as lying past the end.
std::size_t position(const std::string& text, std::string_view needle) {
  auto pos = text.find(needle);
  EXPECT_NE(pos, std::string::npos) << needle;
  return pos;
}

TEST(PageScripts, InitializationScriptHasItsFragmentsInOrderAndNoPlaceholderLeft) {
  const std::string init = build_page_scripts(AppConfig{}, kNames, "main", {"main"})[2];
  EXPECT_TRUE(init.starts_with("// "));
  std::vector<std::size_t> order = {
      position(init, "Object.defineProperty(window, '__HOST_PATTERN__'"),
      position(init, "Object.defineProperty(window, '__HOST_IPC__'"),
      position(init, "function listen(eventName, cb) {"),
      position(init, "window.__HOST_INVOKE__ = function invoke("),
      position(init, "Object.defineProperty(window, '11111111-2222-4333-8444-555555555555'"),
      position(init, "window.__HOST_INVOKE__('__initialized'"),
  };
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  // A leftover marker would mean a template placeholder that was given no value.
  EXPECT_EQ(init.find("__RAW_"), std::string::npos);
  EXPECT_EQ(init.find("__TEMPLATE_"), std::string::npos);

  EXPECT_NE(init.find(R"(__hostDeepFreeze(JSON.parse('{"pattern":"brownfield"}')))"), std::string::npos);
  EXPECT_NE(init.find(R"(const isolationOrigin = JSON.parse('""'))"), std::string::npos);
  // The one text that names the system the program was built for.
  EXPECT_NE(init.find("const osName = JSON.parse('\"" + std::string(kPageOsName) + "\"')"), std::string::npos);
  EXPECT_NE(init.find(R"(const protocolScheme = JSON.parse('"https"'))"), std::string::npos);
  // The shipped switches leave the freeze and the page API out.
  EXPECT_EQ(init.find("Object.freeze(Object.prototype)"), std::string::npos);
  EXPECT_EQ(init.find("page API is not shipped"), std::string::npos);
}

TEST(PageScripts, ListenFunctionRegistersUnderIdZeroWithoutALabel) {
  const std::string init = build_page_scripts(AppConfig{}, kNames, "main", {"main"})[2];
  auto begin = position(init, "function listen(eventName, cb) { (function () {");
  // Cuts out the listen function, so that the same pieces elsewhere in the script cannot satisfy
  // the checks.
  auto listen = init.substr(begin, init.find("})() }", begin) - begin);
  EXPECT_NE(listen.find("window['aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee'][eventName].push({"),
            std::string::npos);
  EXPECT_NE(listen.find("id: 0,"), std::string::npos);
  EXPECT_NE(listen.find("windowLabel: null,"), std::string::npos);
  // An underscore followed by the id is also the property name that the reply scripts call.
  EXPECT_NE(listen.find("handler: window['_' + window.__HOST__.transformCallback(cb) ]"), std::string::npos);
}

// With the default config the test above expects no freeze, no page API and the https scheme; here
// the three switches are turned on together.
TEST(PageScripts, SwitchesChangeTheirFragments) {
  AppConfig config;
  config.security.freeze_prototype = true;
  config.security.plain_http_local_scheme = true;
  config.global_page_api = true;
  const std::string init = build_page_scripts(config, kNames, "main", {"main"})[2];
  auto freeze = position(init, "Object.freeze(Object.prototype);");
  auto bundle =
      position(init, "(function () {\n// The global page API is not shipped with this program.\n})();");
  EXPECT_LT(freeze, position(init, "'__HOST_PATTERN__'"));
  EXPECT_LT(position(init, "'__HOST_IPC__'"), bundle);
  EXPECT_LT(bundle, position(init, "function listen("));
  EXPECT_NE(init.find(R"(const protocolScheme = JSON.parse('"http"'))"), std::string::npos);
}

}  // namespace
}  // namespace qovra
