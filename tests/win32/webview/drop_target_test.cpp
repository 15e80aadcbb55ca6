// File drops: the drop target against real OLE data objects and windows.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <vector>

#include "host/win32/com/object.hpp"
#include "host/win32/file_drop.hpp"

namespace qovra::win32::webview {
namespace {

using Kind = FileDropNotice::Kind;

// Exercises the reading of dropped files, the drop target's answers to a drag, and its
// registration on a tree of windows. Helpers build data objects, either from the shell for real
// files or by hand for one chosen format. The tests pass these to dropped_files directly, or play
// OLE's part by calling DragEnter, DragOver, and then Drop or DragLeave on a target. A Recorder
// collects the notices the target reports. This fixture keeps OLE initialised on the test's
// thread, which RegisterDragDrop requires.
class Ole : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override { OleUninitialize(); }
};

// What Explorer offers when files are dragged: the shell's own data object
// for real files of one folder, with CF_HDROP among its formats.
ComPtr<IDataObject> shell_files_object(const std::filesystem::path& folder, const std::vector<std::wstring>& names) {
  ComPtr<IShellFolder> desktop;
  EXPECT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  PIDLIST_RELATIVE parent_id = nullptr;
  // The desktop is the root of the shell namespace, so it can parse an absolute path into an ID
  // list and bind to the folder that list names.
  EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, const_cast<wchar_t*>(folder.c_str()), nullptr, &parent_id,
                                      nullptr),
            S_OK);
  ComPtr<IShellFolder> parent;
  EXPECT_EQ(desktop->BindToObject(parent_id, nullptr, IID_PPV_ARGS(&parent)), S_OK);
  std::vector<PCUITEMID_CHILD> children;
  for (const auto& name : names) {
    PIDLIST_RELATIVE child = nullptr;
    // Parsed relative to the folder, each bare name yields a single-level ID, the only kind
    // GetUIObjectOf accepts. The files must already exist.
    EXPECT_EQ(parent->ParseDisplayName(nullptr, nullptr, const_cast<wchar_t*>(name.c_str()), nullptr, &child, nullptr),
              S_OK);
    children.push_back(child);
  }
  ComPtr<IDataObject> data;
  EXPECT_EQ(parent->GetUIObjectOf(nullptr, static_cast<UINT>(children.size()), children.data(), IID_IDataObject,
                                  nullptr, reinterpret_cast<void**>(&data)),
            S_OK);
  // The shell allocates the ID lists with the task allocator and leaves them to the caller, who
  // frees them once the data object has been made.
  for (auto child : children) CoTaskMemFree(const_cast<ITEMID_CHILD*>(child));
  CoTaskMemFree(parent_id);
  return data;
}

// A data object with one format of HGLOBAL content: what a drag source
// that is not the shell offers (text from an editor, or a file list built
// by hand, whose paths need not exist).
class OneFormat final : public ComObject<IDataObject> {
 public:
  OneFormat(CLIPFORMAT format, std::vector<char> bytes) : format_(format), bytes_(std::move(bytes)) {}
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) noexcept override {
    // Asking QueryGetData keeps the two methods in agreement about what is offered.
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    HGLOBAL memory = GlobalAlloc(GHND, bytes_.size());
    std::copy(bytes_.begin(), bytes_.end(), static_cast<char*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    *medium = STGMEDIUM{};
    medium->tymed = TYMED_HGLOBAL;
    // Each call hands out a fresh copy. With pUnkForRelease left null, the receiver owns the
    // memory and ReleaseStgMedium frees it.
    medium->hGlobal = memory;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) noexcept override {
    // tymed is a bit mask, so a caller that accepts several media still matches.
    return format->cfFormat == format_ && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) noexcept override {
    // The interface requires ptd to be null even when the call fails.
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) noexcept override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) noexcept override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) noexcept override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  CLIPFORMAT format_;
  std::vector<char> bytes_;
};

ComPtr<IDataObject> one_format(CLIPFORMAT format, std::vector<char> bytes) {
  ComPtr<IDataObject> data;
  // Attach takes the raw pointer over without another AddRef.
  data.Attach(new OneFormat(format, std::move(bytes)));
  return data;
}

// A DROPFILES header, then the wide paths, each ended by a null, and one
// more null.
ComPtr<IDataObject> listed_files_object(const std::vector<std::wstring>& files) {
  std::wstring list;
  // The null has to be appended as a character, because a wide string literal would stop at it.
  // The one path C:\one.txt gives 10 characters and two nulls, 24 bytes after the header.
  for (const auto& file : files) list += file + L'\0';
  list += L'\0';
  DROPFILES header{};
  // pFiles is the offset from the start of the block to the list, which follows the header
  // directly.
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  std::vector<char> bytes(reinterpret_cast<const char*>(&header), reinterpret_cast<const char*>(&header + 1));
  const auto* chars = reinterpret_cast<const char*>(list.data());
  bytes.insert(bytes.end(), chars, chars + list.size() * sizeof(wchar_t));
  return one_format(CF_HDROP, std::move(bytes));
}

ComPtr<IDataObject> text_object(const std::wstring& text) {
  const auto* chars = reinterpret_cast<const char*>(text.c_str());
  // The extra character is the terminating null that CF_UNICODETEXT requires: "hello" takes 12
  // bytes.
  return one_format(CF_UNICODETEXT, std::vector<char>(chars, chars + (text.size() + 1) * sizeof(wchar_t)));
}

// Two real files in a folder of their own.
struct Files {
  // The process ID keeps test programs running at the same time out of each other's files.
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("qovra-drop-" + std::to_string(GetCurrentProcessId()));
  Files() {
    std::filesystem::create_directories(folder);
    for (const wchar_t* name : {L"b.txt", L"\u00fc a.png"}) CloseHandle(CreateFileW((folder / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  }
  // Same order as the names passed to shell_files_object, since the tests compare whole vectors.
  std::vector<std::filesystem::path> both() const { return {folder / L"b.txt", folder / L"\u00fc a.png"}; }
};

std::vector<std::filesystem::path> paths(std::initializer_list<const wchar_t*> files) {
  return {files.begin(), files.end()};
}

struct Recorder {
  std::vector<FileDropNotice> notices;
  DropReport report() {
    // The callback holds this Recorder's address, so the Recorder must outlive the target and stay
    // where it is.
    return [this](FileDropNotice notice) { notices.push_back(std::move(notice)); };
  }
};

// 3 + 300 + 6 = 309 characters, more than the 260 of MAX_PATH, so a fixed buffer of that size
// would cut it short.
const std::wstring kLong = L"C:\\" + std::wstring(300, L'd') + L"\\f.txt";

TEST_F(Ole, FilesAreReadInTheSourcesOrderAtAnyLength) {
  Files real;
  auto shell = dropped_files(shell_files_object(real.folder, {L"b.txt", L"\u00fc a.png"}).Get());
  ASSERT_TRUE(shell);
  EXPECT_EQ(*shell, real.both());
  auto listed = dropped_files(listed_files_object({L"C:\\b.txt", L"C:\\a b\\\u00fc.png", kLong}).Get());
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, paths({L"C:\\b.txt", L"C:\\a b\\\u00fc.png", kLong.c_str()}));
  // Without a file list the result is no value at all, which differs from an empty list.
  EXPECT_FALSE(dropped_files(text_object(L"hello").Get()));
  EXPECT_FALSE(dropped_files(nullptr));
}

TEST_F(Ole, AFileDragHoversOnceCopiesAndDropsOrCancels) {
  Recorder recorder;
  auto target = make_drop_target(recorder.report());
  Files real;
  auto data = shell_files_object(real.folder, {L"b.txt", L"\u00fc a.png"});
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  ASSERT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, {10, 10}, &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
  for (int i = 0; i < 3; ++i) {
    // Set to something other than copy, so that the check proves DragOver writes the effect
    // itself.
    effect = DROPEFFECT_MOVE;
    ASSERT_EQ(target->DragOver(MK_LBUTTON, {11 + i, 10}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
  }
  effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->Drop(data.Get(), 0, {12, 10}, &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
  // One notice from DragEnter and one from Drop; the three DragOver calls add none.
  ASSERT_EQ(recorder.notices.size(), 2u);
  EXPECT_EQ(recorder.notices[0].kind, Kind::Hovered);
  EXPECT_EQ(recorder.notices[0].paths, real.both());
  EXPECT_EQ(recorder.notices[1].kind, Kind::Dropped);
  EXPECT_EQ(recorder.notices[1].paths, real.both());

  // The next drag leaves instead: one cancel, and nothing more after it.
  recorder.notices.clear();
  ASSERT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, {10, 10}, &effect), S_OK);
  ASSERT_EQ(target->DragLeave(), S_OK);
  ASSERT_EQ(target->DragLeave(), S_OK);
  // The hover and a single cancel: the second DragLeave finds no drag to end.
  ASSERT_EQ(recorder.notices.size(), 2u);
  EXPECT_EQ(recorder.notices[1].kind, Kind::Cancelled);
  EXPECT_TRUE(recorder.notices[1].paths.empty());
}

TEST_F(Ole, ATextDragHoversWithNoFilesAndCannotBeDropped) {
  Recorder recorder;
  auto target = make_drop_target(recorder.report());
  auto data = text_object(L"some text");
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, {1, 1}, &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
  effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->DragOver(MK_LBUTTON, {2, 2}, &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
  ASSERT_EQ(target->DragLeave(), S_OK);
  // Leaving reports no cancel here, because the hover carried no files.
  ASSERT_EQ(recorder.notices.size(), 1u);
  EXPECT_EQ(recorder.notices[0].kind, Kind::Hovered);
  EXPECT_TRUE(recorder.notices[0].paths.empty());
  // Released all the same (OLE would not call Drop with no effect): nothing.
  ASSERT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, {1, 1}, &effect), S_OK);
  ASSERT_EQ(target->Drop(data.Get(), 0, {1, 1}, &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
  // The second hover is the only addition, so the refused Drop reported nothing.
  EXPECT_EQ(recorder.notices.size(), 2u);
}

TEST_F(Ole, ASilentTargetReportsNothingAndTakesNothing) {
  auto target = make_drop_target(nullptr);
  // A real file list, so the refusal comes from the missing callback and not from the data.
  auto data = listed_files_object({L"C:\\one.txt"});
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, {1, 1}, &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
  ASSERT_EQ(target->Drop(data.Get(), 0, {1, 1}, &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
}

// Release returns the count that remains, so the pair reads it and leaves it unchanged.
ULONG references(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

HWND make_window(HWND parent) {
  // Registered once per process, since registering the same class name again would fail.
  static const ATOM kClass = [] {
    WNDCLASSW type{};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"QovraDropTest";
    return RegisterClassW(&type);
  }();
  EXPECT_NE(kClass, 0);
  return CreateWindowExW(0, L"QovraDropTest", L"", parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW, 0, 0, 200,
                         200, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

TEST_F(Ole, TheWebViewsChildWindowsGetOurTargetInPlaceOfTheirs) {
  HWND top = make_window(nullptr);
  HWND host = make_window(top);
  HWND view = make_window(host);  // a grandchild, as the runtime's view is
  HWND plain = make_window(top);
  ASSERT_TRUE(top && host && view && plain);
  Recorder theirs;
  auto their_target = make_drop_target(theirs.report());
  ASSERT_EQ(RegisterDragDrop(view, their_target.Get()), S_OK);
  // Above one shows that OLE holds a reference of its own, which gives the later count of one its
  // meaning.
  ASSERT_GT(references(their_target.Get()), 1u);
  {
    Recorder ours;
    DropTargets targets(top, ours.report());
    // The window itself comes first, and the grandchild is listed before its parent's sibling.
    EXPECT_EQ(targets.windows(), (std::vector<HWND>{top, host, view, plain}));
    // Theirs was revoked, so OLE let go of it.
    EXPECT_EQ(references(their_target.Get()), 1u);
  }
  // Ours go with the window's targets.
  for (HWND window : {top, host, view, plain}) EXPECT_EQ(RevokeDragDrop(window), DRAGDROP_E_NOTREGISTERED);
  // Destroys the children too, and comes last because RevokeDragDrop needs live windows to answer
  // that nothing is registered.
  DestroyWindow(top);
}

}  // namespace
}  // namespace qovra::win32::webview
