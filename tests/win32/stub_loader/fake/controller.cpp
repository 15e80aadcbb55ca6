/*
 * Fakes the WebView2 controller with two real nested child windows, so focus, mouse, size and
 * erase messages take the normal Win32 route. Both windows share child_proc, which finds its
 * Controller through the window's user data and turns messages into backend calls or queued focus
 * events. Setters log the call first, then test closed_, so refused calls show up in the log too.
 * Size and scale changes meet in bounds_changed, which moves the outer window and informs the
 * backend. Close ends the view and the windows while the object itself lives on until its last
 * reference goes.
 */
#include "controller.hpp"

#include "text.hpp"

namespace qovra::wv2 {

namespace {

// Win32 error 5023 (0x139F) wrapped as an HRESULT, 0x8007139F, which callers get from most members
// once Close has run.
constexpr HRESULT closed_error = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
constexpr wchar_t widget_class[] = L"Chrome_WidgetWin_0";
constexpr wchar_t render_class[] = L"Chrome_RenderWidgetHostHWND";

// Passing the address of a function in this code finds the module that contains it, which inside a
// DLL differs from the executable's handle. The reference count is left unchanged, so no
// FreeLibrary has to follow.
HINSTANCE this_module() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&this_module), &m);
  return m;
}

nlohmann::json rect_json(const RECT& r) {
  return {{"left", r.left}, {"top", r.top}, {"right", r.right}, {"bottom", r.bottom}};
}

// Turns a window's DPI into a factor of the 96 DPI baseline: 144 gives 1.5. A null window, or one
// whose DPI reads as 0, gives 1.0, so the scale never starts at zero.
double dpi_scale(HWND hwnd) {
  const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : 0;
  return dpi ? dpi / 96.0 : 1.0;
}

}  // namespace

// The view is built with a reference back to this controller, which is why the destructor has to
// detach it.
Controller::Controller(UiQueue& queue, std::shared_ptr<Backend> backend, HWND parent)
    : queue_(queue), backend_(backend), parent_(parent), view_(make<WebView>(queue, backend, *this)) {
  scale_ = dpi_scale(parent);
  make_children();
}

// A program may still hold the view it got from get_CoreWebView2, so the view is closed and its
// link back is cut before this object goes. After an earlier Close, widget_ is already null and no
// window is left to destroy.
Controller::~Controller() {
  view_->close();
  view_->detach_controller();
  if (widget_ && IsWindow(widget_)) DestroyWindow(widget_);
}

// Registering a class name again fails harmlessly for later controllers, and the windows then use
// the class already there. Passing this as the creation parameter lets child_proc find the object
// from WM_NCCREATE on. The outer window must come first because it is the parent of the render
// window.
void Controller::make_children() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = child_proc;
  wc.hInstance = this_module();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;  // painted from the default background colour
  wc.lpszClassName = widget_class;
  RegisterClassExW(&wc);
  wc.lpszClassName = render_class;
  RegisterClassExW(&wc);
  widget_ = CreateWindowExW(0, widget_class, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, parent_,
                            nullptr, wc.hInstance, this);
  render_ = CreateWindowExW(0, render_class, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, widget_, nullptr, wc.hInstance,
                            this);
}

LRESULT CALLBACK Controller::child_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  try {
    // WM_NCCREATE carries the pointer given to CreateWindowExW. Messages that arrive before it
    // find null user data and go straight to the default procedure.
    if (msg == WM_NCCREATE)
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<Controller*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && hwnd == self->render_ && (msg == WM_SETFOCUS || msg == WM_KILLFOCUS)) {
      // The runtime reports focus changes as events of their own, after the
      // window messages that caused them.
      ComPtr<Controller> keep(self);
      // The lambda's reference keeps the controller alive until the queue runs it, even if the
      // program releases its own in the meantime.
      const bool got = msg == WM_SETFOCUS;
      self->queue_.post([keep, got] { keep->raise_focus(got); });
    }
    if (self && hwnd == self->render_ && !self->closed_ &&
        (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_MOUSEMOVE)) {
      const char* type = msg == WM_LBUTTONDOWN ? "pressed" : msg == WM_LBUTTONUP ? "released" : "moved";
      // A press takes the focus before the backend hears of it. The casts to short keep the sign
      // of client coordinates left of or above the window: 0xFFF6 becomes -10, not 65526.
      if (msg == WM_LBUTTONDOWN) SetFocus(hwnd);
      self->backend_->pointer(*self->view_.get(), type, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)),
                              self->scale_);
    }
    // The render window fills the outer one. render_ is still null while the outer window is being
    // created, hence the test.
    if (self && hwnd == self->widget_ && msg == WM_SIZE && self->render_)
      MoveWindow(self->render_, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
    // Until a page draws, the runtime shows the default background colour;
    // a transparent one lets the parent's own painting through.
    if (self && msg == WM_ERASEBKGND) {
      // Returning 1 tells Windows the erasing is done, so nothing is painted over what lies
      // beneath.
      if (self->background_.A == 0) return 1;
      RECT area;
      GetClientRect(hwnd, &area);
      HBRUSH brush = CreateSolidBrush(RGB(self->background_.R, self->background_.G, self->background_.B));
      FillRect(reinterpret_cast<HDC>(wp), &area, brush);
      DeleteObject(brush);
      return 1;
    }
    // Last message a window gets. Forgetting the handle here also covers windows destroyed along
    // with their parent, and later calls then skip the window work.
    if (msg == WM_NCDESTROY && self) {
      if (hwnd == self->widget_) self->widget_ = nullptr;
      if (hwnd == self->render_) self->render_ = nullptr;
    }
  } catch (...) {
  }
  // Focus, mouse and size messages get default handling as well, and so does a message whose
  // handling threw. WM_NCCREATE depends on this, since creation fails unless it returns TRUE.
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Close can run between the posting and this call, so closed_ is tested again before handlers are
// invoked.
void Controller::raise_focus(bool got) {
  if (closed_) return;
  record_event(got ? "GotFocus" : "LostFocus", {{"handlers", (got ? GotFocus_ : LostFocus_).size()}});
  for (const auto& h : (got ? GotFocus_ : LostFocus_).snapshot()) h->Invoke(this, nullptr);
}

HRESULT STDMETHODCALLTYPE Controller::get_IsVisible(BOOL* out) noexcept {
  if (!out) return E_POINTER;
  *out = visible_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::put_IsVisible(BOOL visible) noexcept {
  record_call("put_IsVisible", {{"value", visible != FALSE}});
  if (closed_) return closed_error;
  visible_ = visible;
  // SW_SHOWNA shows the window without activating it, so becoming visible does not take the
  // activation from another window.
  if (widget_) ShowWindow(widget_, visible ? SW_SHOWNA : SW_HIDE);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::get_Bounds(RECT* out) noexcept {
  if (!out) return E_POINTER;
  *out = bounds_;
  return S_OK;
}

// MoveWindow wants a position and a size, so the edges are subtracted: left 10, top 20, right 810,
// bottom 620 gives 800 by 600 at (10, 20). The resulting WM_SIZE makes child_proc resize the
// render window. The backend receives the rectangle unscaled, with the scale beside it.
void Controller::bounds_changed() {
  if (widget_)
    MoveWindow(widget_, bounds_.left, bounds_.top, bounds_.right - bounds_.left, bounds_.bottom - bounds_.top, TRUE);
  backend_->bounds_changed(*view_.get(), bounds_, scale_);
}

HRESULT STDMETHODCALLTYPE Controller::put_Bounds(RECT bounds) noexcept {
  try {
    record_call("put_Bounds", rect_json(bounds));
    if (closed_) return closed_error;
    bounds_ = bounds;
    bounds_changed();
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE Controller::get_ZoomFactor(double* out) noexcept {
  if (!out) return E_POINTER;
  *out = zoom_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::put_ZoomFactor(double factor) noexcept {
  record_call("put_ZoomFactor", {{"value", factor}});
  if (closed_) return closed_error;
  if (factor <= 0) return E_INVALIDARG;
  zoom_ = factor;
  return S_OK;
}

// Stores both values before the single bounds_changed call, and logs one line with the zoom added
// to the rectangle.
HRESULT STDMETHODCALLTYPE Controller::SetBoundsAndZoomFactor(RECT bounds, double factor) noexcept {
  try {
    auto line = rect_json(bounds);
    line["zoom"] = factor;
    record_call("SetBoundsAndZoomFactor", line);
    if (closed_) return closed_error;
    bounds_ = bounds;
    zoom_ = factor;
    bounds_changed();
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) noexcept {
  try {
    record_call("MoveFocus", {{"reason", static_cast<int>(reason)}});
    if (closed_) return closed_error;
    // Setting the focus sends WM_SETFOCUS to child_proc, which queues GotFocus, so handlers run
    // after this call has returned. If the render window already has the focus, no message and no
    // event follow.
    if (render_) SetFocus(render_);
    backend_->focus_moved(*view_.get());
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE Controller::get_ParentWindow(HWND* out) noexcept {
  if (!out) return E_POINTER;
  *out = parent_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::put_ParentWindow(HWND parent) noexcept {
  record_call("put_ParentWindow", {{"hwnd", reinterpret_cast<uintptr_t>(parent)}});
  if (closed_) return closed_error;
  parent_ = parent;
  if (widget_) SetParent(widget_, parent);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::NotifyParentWindowPositionChanged() noexcept {
  record_call("NotifyParentWindowPositionChanged");
  return closed_ ? closed_error : S_OK;
}

// Calling it again is harmless and returns S_OK.
HRESULT STDMETHODCALLTYPE Controller::Close() noexcept {
  try {
    record_call("Close");
    if (closed_) return S_OK;
    // Set before the windows go, because DestroyWindow sends messages into child_proc while it
    // runs. A focus loss queued by them is then dropped in raise_focus.
    closed_ = true;
    view_->close();
    if (widget_ && IsWindow(widget_)) DestroyWindow(widget_);
    ZoomFactorChanged_.clear();
    MoveFocusRequested_.clear();
    GotFocus_.clear();
    LostFocus_.clear();
    AcceleratorKeyPressed_.clear();
    RasterizationScaleChanged_.clear();
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

// The out pointer is cleared first, so a closed controller leaves null behind. On success the
// caller owns a new reference and must release it.
HRESULT STDMETHODCALLTYPE Controller::get_CoreWebView2(ICoreWebView2** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (closed_) return closed_error;
  return view_.copy_to(out);
}

HRESULT STDMETHODCALLTYPE Controller::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* out) noexcept {
  if (!out) return E_POINTER;
  *out = background_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) noexcept {
  record_call("put_DefaultBackgroundColor", {{"a", color.A}, {"r", color.R}, {"g", color.G}, {"b", color.B}});
  if (closed_) return closed_error;
  // Only fully transparent or fully opaque colours are accepted; an alpha of 128 is refused and
  // the old colour stays.
  if (color.A != 0 && color.A != 255) return E_INVALIDARG;
  // Stored before the redraw, since child_proc reads background_ when the erase message arrives.
  // RDW_ALLCHILDREN makes the render window repaint too.
  background_ = color;
  backend_->background_changed(*view_.get(), color);
  if (widget_) RedrawWindow(widget_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::get_RasterizationScale(double* out) noexcept {
  if (!out) return E_POINTER;
  *out = scale_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::put_RasterizationScale(double scale) noexcept {
  try {
    record_call("put_RasterizationScale", {{"value", scale}});
    if (closed_) return closed_error;
    if (scale <= 0) return E_INVALIDARG;
    scale_ = scale;
    // The rectangle is unchanged, but the backend needs it again together with the new scale.
    bounds_changed();
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE Controller::get_ShouldDetectMonitorScaleChanges(BOOL* out) noexcept {
  if (!out) return E_POINTER;
  *out = detect_scale_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::put_ShouldDetectMonitorScaleChanges(BOOL value) noexcept {
  record_call("put_ShouldDetectMonitorScaleChanges", {{"value", value != FALSE}});
  // Stored even on a closed controller; the return code alone tells the caller about the closing.
  // put_BoundsMode and put_AllowExternalDrop do the same.
  detect_scale_ = value;
  return closed_ ? closed_error : S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* out) noexcept {
  if (!out) return E_POINTER;
  *out = bounds_mode_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE mode) noexcept {
  record_call("put_BoundsMode", {{"value", static_cast<int>(mode)}});
  bounds_mode_ = mode;
  return closed_ ? closed_error : S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::get_AllowExternalDrop(BOOL* out) noexcept {
  if (!out) return E_POINTER;
  *out = external_drop_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::put_AllowExternalDrop(BOOL value) noexcept {
  record_call("put_AllowExternalDrop", {{"value", value != FALSE}});
  external_drop_ = value;
  return closed_ ? closed_error : S_OK;
}

}  // namespace qovra::wv2
