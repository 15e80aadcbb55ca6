#include "host/recovery_log.hpp"

#include <cstdio>

#include "host/page_recovery_policy.hpp"

namespace qovra::recovery_log {

namespace {

std::string showing(std::optional<std::chrono::seconds> wait) {
  std::string text = "; showing the problem page";
  if (wait) text += ", next try in " + std::to_string(wait->count()) + " s";
  return text;
}

}  // namespace

void write(std::string_view line) noexcept {
  try {
    const std::string text = "QovraChat: " + std::string(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  } catch (...) {
  }
}

std::string reloading(std::string_view process, std::string_view how, std::string_view address) {
  return "the " + std::string(process) + " process " + std::string(how) + "; reloading " +
         std::string(address);
}

std::string crash_loop(std::string_view process, std::string_view how, std::string_view address) {
  return "the " + std::string(process) + " process " + std::string(how) + " " +
         std::to_string(CrashLoopGuard::kEnds) + " times within " +
         std::to_string(CrashLoopGuard::kSpan.count()) + " s; showing the problem page for " +
         std::string(address);
}

std::string load_failed(std::string_view address, std::string_view reason,
                        std::optional<std::chrono::seconds> wait) {
  return "loading " + std::string(address) + " failed (" + std::string(reason) + ")" + showing(wait);
}

std::string certificate_refused(std::string_view address, std::string_view detail,
                                std::optional<std::chrono::seconds> wait) {
  return "the certificate of " + std::string(address) + " was refused (" + std::string(detail) + ")" +
         showing(wait);
}

std::string trying_again(std::string_view why, std::string_view address) {
  return std::string(why) + "; trying " + std::string(address) + " again";
}

std::string network_back(std::string_view address) { return trying_again("the network is back", address); }

}  // namespace qovra::recovery_log
