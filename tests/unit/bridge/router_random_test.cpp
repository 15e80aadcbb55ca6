// Thousands of generated messages, well formed or broken in the ways a page
// or a fault can break them, through the router with the built-in modules:
// every call with readable callback ids is settled exactly once, no other.

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_fixture.hpp"

namespace qovra {
namespace {

struct Generated {
  std::string text;
  bool settles = false;  // must get exactly one reply, else none
};

// Builds messages as text and not as Json, since repeated keys, odd numbers and broken bytes must
// reach the reader as written. next chooses between a proper call and a broken one, and the
// helpers make the pieces. They share one engine, so with a given standard library the seed fixes
// the whole sequence.
class MessageGenerator {
 public:
  explicit MessageGenerator(std::uint64_t seed) : rng_(seed) {}

  Generated next(CallbackId callback, CallbackId error) {
    Fields fields;
    bool settles = call_fields(fields);
    fields.push_back({"callback", std::to_string(callback)});
    fields.push_back({"error", std::to_string(error)});
    // Adds up to two fields that play no part in routing, so settles stays as call_fields decided.
    for (std::size_t extra = pick(3); extra > 0; --extra) fields.push_back({random_key(), value(3)});
    std::shuffle(fields.begin(), fields.end(), rng_);
    // Two in five messages are broken on purpose, and no reply may follow them whatever the call
    // was.
    if (chance(0.4)) return {break_message(fields), false};
    if (chance(0.05)) {
      // Nesting up to the reader's limit is read; one level more is not.
      std::size_t depth = 120 + pick(10);
      fields.push_back({"deep", std::string(depth, '[') + std::string(depth, ']')});
      // The depth is 120 to 129. The message object is one more level, so 127 is the last that is
      // read; 128 and 129 get no reply.
      return {object(fields), settles && depth <= 127};
    }
    return {object(fields), settles};
  }

 private:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  // Gives 0 to n - 1. n must not be 0, as n - 1 would wrap to the largest value.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  template <std::size_t N>
  std::string_view one_of(const std::array<std::string_view, N>& items) {
    return items[pick(N)];
  }

  // Json does the escaping. It refuses bytes that are not UTF-8, so break_message writes those
  // straight into the text.
  static std::string quote(std::string_view text) { return Json(std::string(text)).dump(); }

  // Values are JSON text already and go in unchanged; only keys are quoted. The list of pairs
  // keeps repeated keys, which a map would lose.
  static std::string object(const Fields& fields) {
    std::string out = "{";
    for (const auto& [key, value] : fields) {
      if (out.size() > 1) out += ',';
      out += quote(key) + ":" + value;
    }
    return out + "}";
  }

  std::string random_text() {
    static constexpr std::array<std::string_view, 10> kPieces = {"a", "Ann", "é",  "日本", "😀",
                                                                 "'", "\\",  "\"", "\n",   "\u2028"};
    std::string out;
    for (std::size_t n = pick(6); n > 0; --n) out += kPieces[pick(kPieces.size())];
    return out;
  }

  // Must not return cmd, callback, error or __hostModule: repeating one of these gets the message
  // refused, and next would expect a reply that cannot come.
  std::string random_key() {
    static constexpr std::array<std::string_view, 8> kKeys = {"name", "url",     "module", "message",
                                                              "x",    "payload", "data",   "__proto__"};
    return chance(0.5) ? std::string(one_of(kKeys)) : "k" + random_text();
  }

  std::string number() {
    // Each is valid JSON within the range of a double, so none breaks the message. Among them are
    // the largest u64, the number one past it and the smallest signed 64-bit value.
    static constexpr std::array<std::string_view, 10> kNumbers = {"0",
                                                                  "-0",
                                                                  "1",
                                                                  "-1",
                                                                  "1.5",
                                                                  "1e308",
                                                                  "-9223372036854775808",
                                                                  "18446744073709551615",
                                                                  "18446744073709551616",
                                                                  "4294967296"};
    return std::string(one_of(kNumbers));
  }

  std::string value(int depth) {
    // At depth 0 only the five scalar cases are left, which ends the recursion: value(3) nests at
    // most three arrays or objects. Two cases lead to text, so it comes up twice as often as null.
    switch (pick(depth > 0 ? 7 : 5)) {
      case 0:
        return "null";
      case 1:
        return chance(0.5) ? "true" : "false";
      case 2:
        return number();
      case 3:
      case 4:
        return quote(random_text());
      case 5: {
        std::string out = "[";
        for (std::size_t n = pick(4); n > 0; --n) out += (out.size() > 1 ? "," : "") + value(depth - 1);
        return out + "]";
      }
      default: {
        Fields fields;
        for (std::size_t n = pick(4); n > 0; --n) fields.push_back({random_key(), value(depth - 1)});
        return object(fields);
      }
    }
  }

  // The `cmd` of a module command object: a real one most of the time.
  template <std::size_t N>
  std::string command_name(const std::array<std::string_view, N>& names) {
    return quote(chance(0.85) ? std::string(one_of(names)) : random_text());
  }

  // Shapes the message object for the module named; names without a branch, such as Fs, Cli or
  // app, get the event form. Wrong commands and wrongly typed arguments are mixed in on purpose,
  // and the call must still be answered.
  std::string module_command(std::string_view module) {
    Fields fields;
    if (module == "App") {
      static constexpr std::array<std::string_view, 5> kNames = {"getAppVersion", "getAppName",
                                                                 "getHostVersion", "show", "hide"};
      fields.push_back({"cmd", command_name(kNames)});
    } else if (module == "Notification") {
      static constexpr std::array<std::string_view, 3> kNames = {
          "isNotificationPermissionGranted", "requestNotificationPermission", "notification"};
      fields.push_back({"cmd", command_name(kNames)});
      fields.push_back({"options", value(2)});
    } else if (module == "Window") {
      static constexpr std::array<std::string_view, 3> kNames = {"manage", "createWebview", "setTitle"};
      fields.push_back({"cmd", command_name(kNames)});
      Fields query = {
          {"type", quote(chance(0.9) ? kWindowQueryNames[pick(kWindowQueryNames.size())] : "minimize")}};
      if (chance(0.1)) query.push_back({"payload", value(1)});
      Fields data = {{"cmd", object(query)}};
      static constexpr std::array<std::string_view, 3> kLabels = {"main", "other", ""};
      if (chance(0.5)) data.push_back({"label", quote(one_of(kLabels))});
      fields.push_back({"data", chance(0.9) ? object(data) : value(1)});
    } else if (module == "Shell") {
      static constexpr std::array<std::string_view, 6> kPaths = {
          "https://chat.qovra.ai/", "mailto:ann@example.org", "tel:+123",
          "file:///etc/passwd",     "javascript:alert(1)",    "http://example.org/a b"};
      fields.push_back({"cmd", quote(chance(0.9) ? "open" : "execute")});
      fields.push_back({"path", chance(0.9) ? quote(one_of(kPaths)) : value(1)});
      if (chance(0.3)) fields.push_back({"with", quote(chance(0.5) ? "firefox" : random_text())});
    } else {
      static constexpr std::array<std::string_view, 3> kNames = {"listen", "unlisten", "emit"};
      static constexpr std::array<std::string_view, 4> kEvents = {"ready", "host://resize", "a b",
                                                                  "chat/ping"};
      fields.push_back({"cmd", command_name(kNames)});
      fields.push_back({"event", chance(0.9) ? quote(one_of(kEvents)) : value(1)});
      if (chance(0.4)) fields.push_back({"windowLabel", chance(0.8) ? quote("main") : value(1)});
      fields.push_back({"handler", number()});
      fields.push_back({"eventId", number()});
      fields.push_back({"payload", value(3)});
    }
    // A key written twice must get the call refused, not lost.
    if (chance(0.05)) fields.push_back(fields.front());
    std::shuffle(fields.begin(), fields.end(), rng_);
    return object(fields);
  }

  // The routing fields of a readable call; whether it must be answered.
  bool call_fields(Fields& fields) {
    static constexpr std::array<std::string_view, 9> kModules = {
        "App", "Window", "Shell", "Event", "Notification", "Fs", "Cli", "", "app"};
    static constexpr std::array<std::string_view, 6> kCommands = {
        "greet", "quit", "host", "", "plugin:store|get", "plugin:a|plugin:b"};
    // One call in six is the page-loaded notice, one a plain command, and four name a module. An
    // error counts as an answer, so unknown commands and modules return true as well.
    switch (pick(6)) {
      case 0:  // the page-loaded notice is never answered
        fields.push_back({"cmd", quote("__initialized")});
        if (chance(0.7)) fields.push_back({"url", chance(0.8) ? quote("https://chat.qovra.ai/") : value(1)});
        if (chance(0.2)) fields.push_back({"__hostModule", quote("App")});
        return false;
      case 1:
        fields.push_back({"cmd", quote(one_of(kCommands))});
        if (chance(0.7)) fields.push_back({"name", chance(0.7) ? quote(random_text()) : value(1)});
        if (chance(0.2)) fields.push_back({"__hostModule", "null"});
        return true;
      default: {
        auto module = one_of(kModules);
        fields.push_back({"cmd", quote(chance(0.9) ? "host" : random_text())});
        fields.push_back({"__hostModule", quote(module)});
        if (chance(0.95)) fields.push_back({"message", chance(0.9) ? module_command(module) : value(2)});
        return true;
      }
    }
  }

  // A text the reader must refuse, so that no callback is ever called.
  std::string break_message(Fields fields) {
    // Each is valid JSON but no u64. 1e3 is among them because a number with an exponent reads as
    // floating point, though its value is whole.
    static constexpr std::array<std::string_view, 9> kBadIds = {
        "-1", "1.5", "\"1\"", "null", "true", "18446744073709551616", "1e3", "[]", "{}"};
    static constexpr std::array<std::string_view, 6> kBadUtf8 = {
        "\xff", "\xc0\x80", "\x80", "\xed\xa0\x80", "\xe2\x82", "\xf8\x88\x80\x80\x80"};
    auto text = object(fields);
    // Replaces the value in place, so the key still stands once and only its value is wrong.
    auto set = [&](std::string_view key, std::string v) {
      for (auto& field : fields)
        if (field.first == key) field.second = std::move(v);
    };
    switch (pick(9)) {
      case 0:
        // The cut keeps at most size - 1 bytes, so at least the closing brace is missing; the text
        // may even be empty.
        return text.substr(0, pick(text.size()));
      case 1:
        // The bad bytes go in as a ready-made value, since quote could not write them. The field
        // has no role, yet it must spoil the whole message.
        fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(pick(fields.size())),
                      {"bad", "\"a" + std::string(one_of(kBadUtf8)) + "b\""});
        return object(fields);
      case 2:
        set(chance(0.5) ? "callback" : "error", std::string(one_of(kBadIds)));
        return object(fields);
      case 3:
        // With one id gone the message is refused, and the id that is left must not be called
        // either.
        std::erase_if(
            fields, [&, key = chance(0.5) ? "callback" : "error"](const auto& f) { return f.first == key; });
        return object(fields);
      case 4: {
        static constexpr std::array<std::string_view, 3> kRouting = {"cmd", "callback", "error"};
        // fields already holds all three names, so both additions are repeats, and a repeated
        // routing field is refused whatever its value.
        fields.push_back({std::string(one_of(kRouting)), "1"});
        fields.push_back({"callback", "1"});
        return object(fields);
      }
      case 5:
        return "[" + text + "]";
      case 6:
        fields.push_back({"deep", std::string(5000, '[') + std::string(5000, ']')});
        return object(fields);
      case 7:
        // 1e400 is beyond the range of a double, unlike the 1e308 in number(), and is refused even
        // in a field without a role.
        fields.push_back({"big", "1e400"});
        return object(fields);
      default: {
        std::string garbage;
        for (std::size_t n = pick(40); n > 0; --n) garbage += static_cast<char>(pick(256));
        // Anything but a bare object that names both ids.
        return garbage.find('{') == std::string::npos ? garbage : "[" + garbage;
      }
    }
  }

  std::mt19937_64 rng_;
};

TEST(RouterRandom, SettlesEveryReadableCallExactlyOnceAndNoOther) {
  constexpr std::size_t kMessages = 4000;
  testing::BridgeFixture bridge;
  MessageGenerator generator(0x5eed'b41d'9e01ULL);
  // Spread the ids over the whole range, each message with its own pair.
  const CallbackId base = std::numeric_limits<CallbackId>::max() - 2 * kMessages - 7;

  std::vector<Generated> messages;
  std::map<CallbackId, std::size_t> owner;
  for (std::size_t i = 0; i < kMessages; ++i) {
    // Even messages take ids from the low end, odd ones from the high end: message 0 gets 1 and 2,
    // message 1 gets base + 2 and base + 3, message 2 gets 5 and 6. Stepping by two leaves room
    // for the error id.
    CallbackId callback = (i % 2 == 0 ? 1 : base) + 2 * i;
    messages.push_back(generator.next(callback, callback + 1));
    // Both ids lead to the same message, so a resolve and a reject for one call add up to two and
    // are caught.
    owner[callback] = owner[callback + 1] = i;
    bridge.post(messages.back().text);
  }
  // Must come before the counting, or replies still pending would look missing.
  bridge.finish_tasks();

  std::vector<int> replies(kMessages, 0);
  std::size_t settling = 0;
  for (const auto& script : bridge.host.scripts) {
    auto reply = testing::parse_reply(script);
    if (!reply) continue;  // console errors and event scripts
    auto it = owner.find(reply->id);
    ASSERT_NE(it, owner.end()) << "a reply to an id no message named: " << reply->id;
    ++replies[it->second];
  }
  int failures = 0;
  // Stops after ten failures to keep the output short. settling is summed in the same loop and is
  // then incomplete, but the test has failed by that point.
  for (std::size_t i = 0; i < kMessages && failures < 10; ++i) {
    settling += messages[i].settles ? 1 : 0;
    int expected = messages[i].settles ? 1 : 0;
    if (replies[i] != expected) {
      ++failures;
      ADD_FAILURE() << replies[i] << " replies, expected " << expected << ", to "
                    << ::testing::PrintToString(messages[i].text);
    }
  }
  // The generator must exercise both kinds in earnest.
  EXPECT_GT(settling, kMessages / 3);
  EXPECT_LT(settling, kMessages * 3 / 4);
}

}  // namespace
}  // namespace qovra
