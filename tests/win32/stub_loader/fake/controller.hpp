/*
 * Declares the COM object a program holds for one web view: it keeps geometry, zoom, scale,
 * visibility and colour as members and owns the WebView itself. Environment builds it inside a
 * queued task, passes view() to the backend's start_view, and gives the controller to the program
 * only if that succeeds. Event registration is generated by a macro on top of Handlers, so these
 * lists share the process-wide token numbering and the call log.
 */
#pragma once
// ICoreWebView2Controller up to 4: the web view's place in the program's
// window. Like the runtime it makes child windows under the parent
// (Chrome_WidgetWin_0 holding Chrome_RenderWidgetHostHWND); keyboard focus on
// the inner one is what GotFocus and LostFocus report.

#include <memory>

#include "handlers.hpp"
#include "runtime.hpp"
#include "ui_queue.hpp"
#include "web_view.hpp"

namespace qovra::wv2 {

class Controller final : public Object<ICoreWebView2Controller4> {
 public:
  // The queue is kept by reference and has to outlive the controller; the one Environment passes
  // comes from UiQueue::for_this_thread, which never deletes it. The backend is shared, so it
  // stays alive for the controller after the environment is gone.
  Controller(UiQueue& queue, std::shared_ptr<Backend> backend, HWND parent);
  ~Controller() override;

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* out) noexcept override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) noexcept override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* out) noexcept override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) noexcept override;
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* out) noexcept override;
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double factor) noexcept override;
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double factor) noexcept override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) noexcept override;
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* out) noexcept override;
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) noexcept override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() noexcept override;
  HRESULT STDMETHODCALLTYPE Close() noexcept override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) noexcept override;
  // 2
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* out) noexcept override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) noexcept override;
  // 3
  HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* out) noexcept override;
  HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) noexcept override;
  HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* out) noexcept override;
  HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) noexcept override;
  HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* out) noexcept override;
  HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE mode) noexcept override;
  // 4
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* out) noexcept override;
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) noexcept override;

// #Name gives the list its event name, so a registration for GotFocus is logged as add_GotFocus.
// The list is declared beside its two methods and, being expanded above the private label, is
// public.
#define QOVRA_WV2_EVENT(Name, Handler)                                                              \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* h, EventRegistrationToken* t) noexcept override {  \
    return Name##_.add(h, t);                                                                       \
  }                                                                                                 \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken t) noexcept override { return Name##_.remove(t); } \
  Handlers<Handler> Name##_{#Name};
  QOVRA_WV2_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler)
  QOVRA_WV2_EVENT(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler)
  QOVRA_WV2_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler)
  QOVRA_WV2_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler)
  QOVRA_WV2_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler)
  QOVRA_WV2_EVENT(RasterizationScaleChanged, ICoreWebView2RasterizationScaleChangedEventHandler)
#undef QOVRA_WV2_EVENT

  void raise_focus(bool got);
  // Dereferences view_ without a check, so view_ must be set by the time construction ends:
  // Environment calls this right after make.
  WebView& view() noexcept { return *view_.get(); }
  HWND render_window() const noexcept { return render_; }
  double scale() const noexcept { return scale_; }

 private:
  // Static because Win32 calls a window procedure without an object.
  static LRESULT CALLBACK child_proc(HWND, UINT, WPARAM, LPARAM) noexcept;
  void make_children();
  void bounds_changed();

  UiQueue& queue_;
  std::shared_ptr<Backend> backend_;
  HWND parent_;
  HWND widget_ = nullptr;
  HWND render_ = nullptr;
  ComPtr<WebView> view_;
  RECT bounds_{};
  double zoom_ = 1.0;
  double scale_ = 1.0;
  bool visible_ = true;
  BOOL detect_scale_ = TRUE;
  BOOL external_drop_ = TRUE;
  // Raw pixels means the bounds are physical pixels, which the rasterization scale does not
  // stretch.
  COREWEBVIEW2_BOUNDS_MODE bounds_mode_ = COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS;
  // COREWEBVIEW2_COLOR puts alpha first; this is opaque white.
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
  bool closed_ = false;
};

}  // namespace qovra::wv2
