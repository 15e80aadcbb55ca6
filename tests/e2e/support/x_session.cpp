/*
 * Drives an X11 display for the tests over one Xlib connection, which the constructor opens and
 * the destructor closes. Lookups poll the root window's direct children until one matches or the
 * time runs out, and the window id they yield is what the query, focus and resize calls take.
 * Input is synthesised through XTest and goes to whatever is under the pointer or holds the focus,
 * so a caller has to place the pointer or set the focus first. Requests that change something end
 * in flush(), so the server has handled them when the call returns, though the program under test
 * may not have reacted yet.
 */
#include "support/x_session.hpp"

#include <map>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace qovra::e2e {

namespace {

// Reads the first value of a CARDINAL property. A window without the property, or one that has
// since been destroyed, gives nullopt.
std::optional<unsigned long> cardinal_property(Display* display, Window window, Atom property) {
  Atom type;
  int format;
  unsigned long count, rest;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &rest,
                         &data) != Success || data == nullptr)
    return std::nullopt;
  std::optional<unsigned long> value;
  // Xlib hands out format 32 data as an array of unsigned long, even where long has 64 bits, so
  // the cast must not be to a 32-bit type. A property of another type comes back with a count of 0
  // and is rejected here.
  if (count == 1 && format == 32) value = *reinterpret_cast<unsigned long*>(data);
  XFree(data);
  return value;
}

// The length is given in 32-bit units, so 1024 reads at most 4096 bytes of title. A window without
// _NET_WM_NAME yields an empty string.
std::string title_of(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, rest;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False, utf8,
                         &type, &format, &count, &rest, &data) == Success && data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

// Xlib's default handler ends the process on a protocol error. With this one, a call on a window
// that has just vanished merely reports failure through its return value. The handler holds for
// the whole process, not for one connection.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XSession::XSession() : display_(XOpenDisplay(nullptr)) {
  // A display number just given up by another test's server can still
  // refuse the first connection to the new server that took it.
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       display_ == nullptr && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    display_ = XOpenDisplay(nullptr);
  }
  if (display_ == nullptr) throw std::runtime_error("no X display");
  // Windows come and go while the test looks at them.
  XSetErrorHandler(ignore_errors);
}

XSession::~XSession() { XCloseDisplay(display_); }

// XSync waits for the server to process everything sent so far, where XFlush would only send it.
// False keeps events that are already queued.
void XSession::flush() { XSync(display_, False); }

// IsViewable also requires every ancestor to be mapped; a window that no longer exists counts as
// not viewable.
bool XSession::viewable(XWindowId window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Looks at least once, even with a zero timeout. Only direct children of the root are examined, so
// a window that a window manager had put inside a frame would not be found.
std::optional<XWindowId> XSession::wait_window(pid_t pid, const std::string& title,
                                               std::chrono::milliseconds timeout) {
  Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", False);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0) {
      std::optional<XWindowId> found;
      for (unsigned int i = 0; i < count && !found; ++i) {
        // A missing _NET_WM_PID gives an empty optional, which never equals a pid, so such windows
        // are passed over.
        if (cardinal_property(display_, children[i], pid_atom) == static_cast<unsigned long>(pid) &&
            title_of(display_, children[i]) == title && viewable(children[i]))
          found = children[i];
      }
      if (children != nullptr) XFree(children);
      if (found) return found;
    }
    // Mapping is not announced to other clients without a window manager.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::string XSession::class_name(XWindowId window) {
  XClassHint hint{};
  // Xlib allocates both strings on success; the name is copied before they are freed one by one.
  if (XGetClassHint(display_, window, &hint) == 0) return {};
  std::string name = hint.res_name != nullptr ? hint.res_name : "";
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return name;
}

std::vector<std::pair<unsigned long, unsigned long>> XSession::icon_sizes(XWindowId window) {
  Atom type;
  int format;
  unsigned long count, rest;
  unsigned char* data = nullptr;
  std::vector<std::pair<unsigned long, unsigned long>> sizes;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_ICON", False), 0, 1L << 24, False,
                         XA_CARDINAL, &type, &format, &count, &rest, &data) != Success || data == nullptr)
    return sizes;
  // Each icon: width, height, then width x height pixels.
  auto* values = reinterpret_cast<unsigned long*>(data);
  // Each step jumps over one header and its pixels: a 16 x 16 icon at 0 takes 2 + 256 values, so
  // the next header is at 258. The condition makes sure that both header values are there to read.
  for (unsigned long at = 0; at + 2 <= count;) {
    unsigned long width = values[at], height = values[at + 1];
    sizes.emplace_back(width, height);
    at += 2 + width * height;
  }
  XFree(data);
  return sizes;
}

std::optional<XWindowId> XSession::wait_override_redirect(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    std::optional<XWindowId> found;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        // GTK keeps a small helper window of this kind mapped off screen
        // (at -100,-100), which is no menu: taking it for one sends the
        // keys before the menu is there.
        if (XGetWindowAttributes(display_, children[i], &attributes) != 0 && attributes.override_redirect &&
            attributes.map_state == IsViewable && attributes.x + attributes.width > 0 &&
            attributes.y + attributes.height > 0)
          found = children[i];
      }
      if (children != nullptr) XFree(children);
    }
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // mapping is not announced, as above
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

XWindowId XSession::root() { return DefaultRootWindow(display_); }

Rect XSession::geometry(XWindowId window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  int x = 0, y = 0;
  Window child;
  // The attributes give x and y relative to the parent, so the window's own origin is translated
  // to root coordinates instead.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

void XSession::send_protocol(XWindowId window, const char* protocol) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, protocol, False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window, whatever events that client selected.
  XSendEvent(display_, window, False, NoEventMask, &event);
  flush();
}

// This only asks: the program decides whether and when the window closes, so callers have to wait
// for the result themselves.
void XSession::request_close(XWindowId window) { send_protocol(window, "WM_DELETE_WINDOW"); }

void XSession::offer_focus(XWindowId window) {
  send_protocol(window, "WM_TAKE_FOCUS");
  // The window sets the focus itself, on itself or a window inside it; what
  // the test does next must come after.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    // Climbs from the focused window towards the root, so focus on a nested child counts as focus
    // on the window. No focus (0) skips the loop, and PointerRoot, which is no real window, makes
    // XQueryTree fail and ends it. After ten seconds without a match the method returns normally.
    for (Window at = focused; at != 0 && at != DefaultRootWindow(display_);) {
      if (at == window) return;
      Window root, parent;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display_, at, &root, &parent, &children, &count) == 0) break;
      if (children != nullptr) XFree(children);
      at = parent;
    }
    // The focus moves without an event to this client.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void XSession::resize(XWindowId window, int width, int height) {
  XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  flush();
}

void XSession::move(XWindowId window, int x, int y) {
  XMoveWindow(display_, window, x, y);
  flush();
}

XWindowId XSession::elsewhere() {
  if (elsewhere_ == 0) {
    // Covers 1900..1910 by 1060..1070, which fits in a 1920 x 1080 screen. The id is kept, so
    // later calls return the same window, and it goes away with the connection.
    elsewhere_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 1900, 1060, 10, 10, 0, 0, 0);
    XMapWindow(display_, elsewhere_);
    flush();
  }
  return elsewhere_;
}

void XSession::focus(XWindowId window) {
  // The server refuses the focus to a window that is not viewable, and ignore_errors swallows that
  // error, so wait until the window shows before calling this.
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  flush();
}

void XSession::pointer_to(int x, int y) {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  flush();
}

void XSession::button(bool pressed, unsigned int number) {
  XTestFakeButtonEvent(display_, number, pressed ? True : False, CurrentTime);
  flush();
}

void XSession::click_at(int x, int y, unsigned int number) {
  // The pointer moves first because the server sends a press to the window under it at that
  // moment.
  pointer_to(x, y);
  button(true, number);
  button(false, number);
}

unsigned char XSession::keycode(const std::string& given) {
  static const std::pair<const char*, const char*> kModifiers[] = {
      {"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"}};
  std::string name = given;
  for (const auto& [alias, real] : kModifiers)
    if (name == alias) name = real;
  if (name == "+") name = "plus";
  KeySym sym = XStringToKeysym(name.c_str());
  // Finds the key that carries the symbol at any shift level: "A" and "a" give the same code, and
  // Shift is not added. Callers have to name it, as type() does.
  KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
  if (code == 0) throw std::runtime_error("no key for " + name);
  return code;
}

// A pressed key stays down on the server until a second call releases it, and it affects all input
// in between.
void XSession::hold(const std::string& name, bool pressed) {
  XTestFakeKeyEvent(display_, keycode(name), pressed ? True : False, CurrentTime);
  flush();
}

void XSession::key(const std::string& combination) {
  std::vector<KeyCode> codes;
  // Searching from at + 1 lets a name begin with "+": "ctrl++" gives "ctrl" from 0 to 4, then "+"
  // at 5. An empty name, as in "ctrl+", makes keycode() throw. All codes are resolved before the
  // first press, so a bad name leaves no key held down.
  for (std::size_t at = 0; at <= combination.size();) {
    std::size_t end = combination.find('+', at + 1);  // "+" alone, or "ctrl++", names the plus key
    if (end == std::string::npos) end = combination.size();
    codes.push_back(keycode(combination.substr(at, end - at)));
    at = end + 1;
  }
  for (KeyCode code : codes) XTestFakeKeyEvent(display_, code, True, CurrentTime);
  // Released in reverse order, so that modifiers are still down when the main key comes up.
  for (auto it = codes.rbegin(); it != codes.rend(); ++it)
    XTestFakeKeyEvent(display_, *it, False, CurrentTime);
  flush();
}

void XSession::type(const std::string& text) {
  // Punctuation by its X name, as on a US keyboard (the test server's).
  static const std::map<char, std::string> named = {{' ', "space"},  {'/', "slash"},       {'.', "period"},
                                                    {'-', "minus"},  {'_', "shift+minus"}, {',', "comma"},
                                                    {':', "shift+semicolon"}};
  for (char c : text) {
    if (auto name = named.find(c); name != named.end()) {
      key(name->second);
    } else if (c >= 'A' && c <= 'Z') {
      // 'R' becomes "shift+r", since the key code alone would type the lower-case letter.
      key(std::string("shift+") + static_cast<char>(c - 'A' + 'a'));
    } else {
      // Lower-case letters and digits are their own X names. Other punctuation is not, and makes
      // keycode() throw after the characters before it have been typed; a new sign needs an entry
      // in the table.
      key(std::string(1, c));
    }
  }
}

}  // namespace qovra::e2e
