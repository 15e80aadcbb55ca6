#include "host/top_document_only.hpp"

#include <gtest/gtest.h>

namespace qovra {
namespace {

TEST(TopDocumentOnly, TheScriptFollowsTheGuardWhole) {
  const std::string script = "window.__ran = true;";
  const std::string guarded = top_document_only(script);
  ASSERT_GT(guarded.size(), script.size());
  EXPECT_EQ(guarded.substr(guarded.size() - script.size()), script);
  const std::string guard = guarded.substr(0, guarded.size() - script.size());
  // A frame and a pop-up each stop at the guard; its last line ends, so the
  // script cannot become part of a comment or a statement of the guard.
  EXPECT_NE(guard.find("window !== window.top"), std::string::npos);
  EXPECT_NE(guard.find("'mediaCapabilities' in navigator"), std::string::npos);
  EXPECT_EQ(guard.back(), '\n');
  EXPECT_EQ(top_document_only(""), guard);
}

}  // namespace
}  // namespace qovra
