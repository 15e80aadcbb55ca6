#pragma once
// File drops: our own OLE drop targets in place of the web view's, so no
// drag from outside the page reaches the page, and dragged files become
// FileDropNotices.

#include <windows.h>
#include <ole2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "host/file_drop.hpp"
#include "host/win32/com/com_ptr.hpp"

namespace qovra::win32::webview {

// The files of a CF_HDROP in `data`, in the drag source's order; none when
// the data carries no file list or it cannot be read.
std::optional<std::vector<std::filesystem::path>> dropped_files(IDataObject* data);

using DropReport = std::function<void(FileDropNotice)>;

// One drag in progress at a time, as OLE calls it on the UI thread. With no
// report it is a silent target: no notices and nothing may be dropped.
ComPtr<IDropTarget> make_drop_target(DropReport report);

// The targets of one window: a silent one on the top-level window, then one
// reporting target shared by every child window (the web view's) that takes
// it. Revoked when this goes.
class DropTargets {
 public:
  DropTargets(HWND window, DropReport report);
  DropTargets(const DropTargets&) = delete;
  DropTargets& operator=(const DropTargets&) = delete;
  ~DropTargets();

  // The windows that now carry one of our targets, the top-level one first.
  const std::vector<HWND>& windows() const { return windows_; }

 private:
  static BOOL CALLBACK on_child(HWND child, LPARAM self) noexcept;

  ComPtr<IDropTarget> silent_;
  ComPtr<IDropTarget> target_;
  std::vector<HWND> windows_;
};

}  // namespace qovra::win32::webview
