/*
 * Keeps permission answers in one JSON document in memory and mirrors it to disk. load() replaces
 * that document with the file's content or an empty one, decision() only reads it, and remember()
 * changes it and then writes it out whole through save(). Every path keeps an "origins" object in
 * the document, which the lookups rely on. Call load() before the first remember(), or the save
 * replaces the file with the new answers alone.
 */
#include "host/permission_store.hpp"

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace qovra {

namespace {

constexpr const char* kOrigins = "origins";

nlohmann::json empty_document() {
  return nlohmann::json{{"version", 1}, {kOrigins, nlohmann::json::object()}};
}

// Beside the original, under a name no other copy has: a corrupt store is
// kept, never overwritten.
std::filesystem::path aside_name(const std::filesystem::path& file) {
  // If the seconds are 1000, the suffix is ".corrupt-1000", then ".corrupt-1000-1", "-2" and so on
  // until a name is free.
  auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  std::filesystem::path base = file;
  base += ".corrupt-" + std::to_string(seconds);
  std::filesystem::path candidate = base;
  for (int n = 1; std::filesystem::exists(candidate); ++n) {
    candidate = base;
    candidate += "-" + std::to_string(n);
  }
  return candidate;
}

}  // namespace

PermissionStore::PermissionStore(std::filesystem::path file)
    : file_(std::move(file)), document_(empty_document()) {}

std::optional<Error> PermissionStore::load() {
  document_ = empty_document();
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    std::error_code error;
    if (!std::filesystem::exists(file_, error)) return std::nullopt;  // nothing answered yet
    return Error("the remembered permissions in " + file_.string() + " cannot be read");
  }
  std::stringstream text;
  text << in.rdbuf();
  // Closed before the rename below, since Windows may refuse to rename an open file.
  in.close();
  // With exceptions turned off, malformed text gives a discarded value, which fails is_object()
  // and takes the same path as JSON of the wrong shape.
  auto read = nlohmann::json::parse(text.str(), nullptr, false);
  if (read.is_object() && read.contains(kOrigins) && read[kOrigins].is_object()) {
    document_ = std::move(read);
    return std::nullopt;
  }
  std::filesystem::path aside = aside_name(file_);
  std::error_code error;
  std::filesystem::rename(file_, aside, error);
  std::string text_of_problem = "the remembered permissions in " + file_.string() + " are not readable; ";
  if (error) return Error(text_of_problem + "the file is left as it is and ignored", Error(error.message()));
  return Error(text_of_problem + "kept as " + aside.string() + ", sites will ask again");
}

std::optional<PermissionDecision> PermissionStore::decision(const std::string& origin,
                                                            const std::string& kind) const {
  const auto& origins = document_.at(kOrigins);
  auto site = origins.find(origin);
  // Entries of an unexpected type count as no answer, so a hand-edited file leads to a new
  // question instead of an exception.
  if (site == origins.end() || !site->is_object()) return std::nullopt;
  auto answer = site->find(kind);
  if (answer == site->end() || !answer->is_string()) return std::nullopt;
  if (*answer == "allow") return PermissionDecision::Allow;
  if (*answer == "deny") return PermissionDecision::Deny;
  return std::nullopt;  // a value of a newer version: ask again
}

Result<void> PermissionStore::remember(const std::string& origin, const std::string& kind,
                                       PermissionDecision decision) {
  // Indexing creates a null entry for a new origin, which the next line turns into an object.
  // Other kinds already stored for the site remain.
  auto& site = document_[kOrigins][origin];
  if (!site.is_object()) site = nlohmann::json::object();
  site[kind] = decision == PermissionDecision::Allow ? "allow" : "deny";
  // The document has changed by now, so decision() returns the new answer even if this fails.
  return save();
}

Result<void> PermissionStore::save() const {
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  std::random_device random;
  std::filesystem::path temporary = file_;
  // Built from the store's own path so it sits in the same folder; the random suffix keeps
  // concurrent saves from sharing a name.
  temporary += ".tmp-" + std::to_string(random());
  std::string text = document_.dump(2) + "\n";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Pushes buffered text out first, so a full disk shows up in the check below.
    out.flush();
    if (!out) {
      std::filesystem::remove(temporary, error);
      return fail("the permissions cannot be written to " + temporary.string());
    }
  }
  // A rename within one folder replaces the old file in one step.
  std::filesystem::rename(temporary, file_, error);
  if (error) {
    // A separate code keeps the rename's reason intact for the returned error.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return fail("the permissions cannot be saved as " + file_.string(), Error(error.message()));
  }
  return {};
}

}  // namespace qovra
