#include "host/win32/file_drop.hpp"

#include <shellapi.h>

#include <utility>

#include "host/win32/com/object.hpp"

namespace qovra::win32::webview {

namespace {

using Paths = std::vector<std::filesystem::path>;

// Frees what GetData handed over (not DragFinish: that is for WM_DROPFILES).
class Medium {
 public:
  Medium() = default;
  Medium(const Medium&) = delete;
  Medium& operator=(const Medium&) = delete;
  ~Medium() { ReleaseStgMedium(&medium_); }
  STGMEDIUM* get() { return &medium_; }

 private:
  STGMEDIUM medium_{};
};

class DropTarget final : public ComObject<IDropTarget> {
 public:
  explicit DropTarget(DropReport report) : report_(std::move(report)) {}

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) noexcept override {
    if (effect == nullptr) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    if (!report_) return S_OK;
    try {
      auto files = dropped_files(data);
      has_files_ = files.has_value();
      effect_ = has_files_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
      *effect = effect_;
      report_(FileDropNotice{FileDropNotice::Kind::Hovered, std::move(files).value_or(Paths{})});
    } catch (...) {
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) noexcept override {
    if (effect == nullptr) return E_INVALIDARG;
    *effect = report_ ? effect_ : DROPEFFECT_NONE;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DragLeave() noexcept override {
    const bool had_files = std::exchange(has_files_, false);
    effect_ = DROPEFFECT_NONE;
    if (!report_ || !had_files) return S_OK;
    try {
      report_(FileDropNotice{FileDropNotice::Kind::Cancelled, {}});
    } catch (...) {
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) noexcept override {
    if (effect == nullptr) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    const bool had_files = std::exchange(has_files_, false);
    effect_ = DROPEFFECT_NONE;
    if (!report_) return S_OK;
    try {
      // As on Linux, a drag without files drops nothing and reports
      // nothing; OLE itself sends DragLeave for it, since its effect is none.
      auto files = dropped_files(data);
      if (!had_files && !files) return S_OK;
      if (files) *effect = DROPEFFECT_COPY;
      report_(FileDropNotice{FileDropNotice::Kind::Dropped, std::move(files).value_or(Paths{})});
    } catch (...) {
    }
    return S_OK;
  }

 private:
  ~DropTarget() override = default;

  DropReport report_;
  bool has_files_ = false;
  DWORD effect_ = DROPEFFECT_NONE;
};

}  // namespace

std::optional<std::vector<std::filesystem::path>> dropped_files(IDataObject* data) {
  if (data == nullptr) return std::nullopt;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  Medium medium;
  if (FAILED(data->GetData(&format, medium.get())) || medium.get()->tymed != TYMED_HGLOBAL) return std::nullopt;
  auto drop = static_cast<HDROP>(medium.get()->hGlobal);
  std::vector<std::filesystem::path> files;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // Any length: paths are not held to MAX_PATH.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(copied);
    files.emplace_back(std::move(path));
  }
  return files;
}

ComPtr<IDropTarget> make_drop_target(DropReport report) {
  ComPtr<IDropTarget> target;
  target.Attach(new DropTarget(std::move(report)));
  return target;
}

DropTargets::DropTargets(HWND window, DropReport report)
    : silent_(make_drop_target(nullptr)), target_(make_drop_target(std::move(report))) {
  // The top-level window's notices are not turned into events; the drops
  // that matter arrive through the web view's child windows.
  if (SUCCEEDED(RegisterDragDrop(window, silent_.Get()))) windows_.push_back(window);
  EnumChildWindows(window, on_child, reinterpret_cast<LPARAM>(this));
}

BOOL CALLBACK DropTargets::on_child(HWND child, LPARAM data) noexcept {
  auto* self = reinterpret_cast<DropTargets*>(data);
  // A window without a target answers DRAGDROP_E_NOTREGISTERED: ours goes on
  // all the same. Only a handle OLE refuses is skipped.
  if (RevokeDragDrop(child) == DRAGDROP_E_INVALIDHWND) return TRUE;
  try {
    if (SUCCEEDED(RegisterDragDrop(child, self->target_.Get()))) self->windows_.push_back(child);
  } catch (...) {
  }
  return TRUE;
}

DropTargets::~DropTargets() {
  for (HWND window : windows_) RevokeDragDrop(window);
}

}  // namespace qovra::win32::webview
