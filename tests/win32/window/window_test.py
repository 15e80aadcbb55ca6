#!/usr/bin/env python3
"""One window test of the Windows layer: runs QovraChat.exe under Wine, in a
folder of its own, through the Windows-side probe, and judges what the
probe reports. Every wait is bounded: the probe's own deadline, the
process time-outs here, and ctest's TIMEOUT above both."""

import argparse
import ctypes
import ctypes.util
import json
import os
import select
import shutil
import subprocess
import sys

IDENTIFIER = "ai.qovra.chat-desktop"
FATAL = "An error occurred while running the application: "
CLASS_STYLE = 0x0002 | 0x0001 | 0x0020  # CS_VREDRAW | CS_HREDRAW | CS_OWNDC
SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def place(source, target):
    try:
        os.link(source, target)
    except OSError:
        shutil.copy(source, target)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Test:
    def __init__(self, args):
        self.args = args
        self.folder = os.path.join(args.work, args.case)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        with open(os.path.join(args.display, "display")) as f:
            display = f.read().strip()
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("WEBVIEW2_")}
        self.env.update(WINEPREFIX=args.prefix, DISPLAY=display, WINEDEBUG="-all",
                        PATH=args.fakebin + os.pathsep + os.environ.get("PATH", ""))

    def program(self, loader=None):
        """The program in this test's folder, with `loader` beside it: links
        where the file system has them, as the program is large and never
        written."""
        exe = os.path.join(self.folder, "QovraChat.exe")
        place(self.args.exe, exe)
        if loader:
            place(loader, os.path.join(self.folder, "WebView2Loader.dll"))
        return exe

    def wine(self, *command, timeout=60):
        return subprocess.run(["wine", *command], env=self.env, capture_output=True, text=True,
                              timeout=timeout, check=False)

    def launch(self, steps, loader=None, on_line=None, timeout=40):
        """Runs the probe's steps; returns its lines and the program's stderr."""
        exe = self.program(loader if loader is not None else self.args.stub)
        err = os.path.join(self.folder, "stderr.txt")
        self.env["QOVRA_WV2_LOG"] = os.path.join(self.folder, "runtime.jsonl")
        probe = subprocess.Popen(["wine", self.args.probe, "launch", windows_path(exe), windows_path(err),
                                  str(timeout), *steps],
                                 env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.probe = probe
        lines = []
        try:
            for raw in probe.stdout:
                line = json.loads(raw)
                lines.append(line)
                check("error" not in line, f"probe: {line.get('error')}")
                if on_line:
                    on_line(line)
            probe.wait(timeout=timeout + 20)
        finally:
            if probe.poll() is None:
                probe.kill()
        check(os.path.exists(err), f"the probe started nothing: {lines}")
        with open(err, encoding="utf-8", errors="replace") as f:
            stderr = f.read()
        return lines, stderr

    def release(self):
        """Lets the probe go on past its `hold` step."""
        self.probe.stdin.write("go\n")
        self.probe.stdin.flush()

    def redirect_local_app_data(self, target):
        done = self.wine("reg", "add", SHELL_FOLDERS, "/v", "Local AppData", "/t", "REG_EXPAND_SZ",
                         "/d", windows_path(target), "/f")
        check(done.returncode == 0, f"reg add failed: {done.stderr}")


def value(lines, key):
    found = [line[key] for line in lines if key in line]
    check(found, f"no {key} in {lines}")
    return found[0]


def check_window(test, client):
    seen = {}

    def on_line(line):
        if "xwindow" in line:
            x = X11(test.env["DISPLAY"])
            seen["icons"] = x.icons(line["xwindow"])
            x.close()
            test.release()

    lines, stderr = test.launch(["facts", "xwindow", "hold", "sysclose", "exit"], on_line=on_line)
    facts = value(lines, "facts")
    check(facts["title"] == "QovraChat", f"title {facts['title']!r}")
    check(facts["class"] == "Window Class", f"class {facts['class']!r}")
    check(facts["classStyle"] == CLASS_STYLE, f"class style {facts['classStyle']:#x}")
    check(not facts["classIcon"] and not facts["classCursor"] and not facts["classBrush"],
          f"class icon/cursor/brush set: {facts}")
    check(facts["client"] == client, f"client area {facts['client']} instead of {client}")
    check(facts["caption"] and facts["sizing"], f"frame styles {facts}")
    # The desktop gets the window's icon from Wine, scaled; the image's
    # transparent surround and soft edges must survive as alpha.
    icons = seen.get("icons", [])
    sizes = [(width, height) for width, height, _ in icons]
    # 500 x 500 is the window icon's own size: the program file's icons,
    # which Wine shows when a window sets none, are 256 x 256 at most.
    check((500, 500) in sizes, f"the window's icon is not among the desktop's icons {sizes}")
    for width, height, pixels in icons:
        alphas = [p >> 24 for p in pixels]
        transparent = sum(a == 0 for a in alphas)
        partial = sum(0 < a < 255 for a in alphas)
        check(len(pixels) == width * height and transparent > 0 and partial > 0 and transparent < len(pixels),
              f"icon {width}x{height}: {transparent} transparent, {partial} partial of {len(pixels)}")
    check(value(lines, "exit") == 0, f"exit {value(lines, 'exit')}, stderr {stderr!r}")
    return facts


def window_at_96_dpi(test):
    facts = check_window(test, [1280, 800])
    check(facts["dpi"] == 96, f"dpi {facts['dpi']}")


def window_at_144_dpi(test):
    facts = check_window(test, [1920, 1200])
    check(facts["dpi"] == 144, f"dpi {facts['dpi']}")


class X11:
    """The few Xlib calls the tests need, on the test's display."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    def __init__(self, display):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                           ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.c_void_p)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.connection = x11.XOpenDisplay(display.encode())
        check(self.connection, f"cannot open {display}")

    def close(self):
        self.x11.XCloseDisplay(self.connection)

    def icons(self, window):
        """_NET_WM_ICON as [(width, height, [ARGB...])]: the icons the window
        gives the desktop."""
        x11 = self.x11
        atom = x11.XInternAtom(self.connection, b"_NET_WM_ICON", 0)
        actual_type, actual_format = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        x11.XGetWindowProperty(self.connection, window, atom, 0, 1 << 24, 0, 0, ctypes.byref(actual_type),
                               ctypes.byref(actual_format), ctypes.byref(count), ctypes.byref(after),
                               ctypes.byref(data))
        if not data.value:
            return []
        # Format 32 comes as C longs.
        values = list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[: count.value])
        x11.XFree(data)
        icons = []
        while len(values) >= 2:
            width, height = values[0], values[1]
            icons.append((width, height, [v & 0xFFFFFFFF for v in values[2: 2 + width * height]]))
            values = values[2 + width * height:]
        return icons

    def ask_to_close(self, window):
        """What a close button does: _NET_CLOSE_WINDOW to the window manager,
        which sends WM_DELETE_WINDOW to Wine."""
        x11 = self.x11
        event = (ctypes.c_long * 24)()
        message = ctypes.cast(event, ctypes.POINTER(X11.ClientMessage)).contents
        message.type = 33  # ClientMessage
        message.send_event = 1
        message.window = window
        message.message_type = x11.XInternAtom(self.connection, b"_NET_CLOSE_WINDOW", 0)
        message.format = 32
        message.data[0] = 0  # CurrentTime
        message.data[1] = 2  # from a pager or task bar: always honoured
        mask = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
        x11.XSendEvent(self.connection, x11.XDefaultRootWindow(self.connection), 0, mask, event)
        x11.XFlush(self.connection)


def closed_while_starting_exits_0(test):
    # Not a start-up failure: the user ended the program.
    lines, stderr = test.launch(["early-close", "exit"])
    check(value(lines, "exit") == 0, f"exit {value(lines, 'exit')}, stderr {stderr!r}")
    check(stderr == "", f"stderr {stderr!r}")


def profile_folder_created_with_parents(test):
    base = os.path.join(test.folder, "nested", "local")
    test.redirect_local_app_data(base)
    lines, stderr = test.launch(["facts", "sysclose", "exit"])
    check(value(lines, "exit") == 0, f"exit {value(lines, 'exit')}, stderr {stderr!r}")
    check(os.path.isdir(os.path.join(base, IDENTIFIER)), f"no {IDENTIFIER} in {base}")


def no_runtime_exits_101(test):
    lines, stderr = test.launch(["box", "exit"], loader=test.args.loader)
    box = value(lines, "box")
    check("WebView2" in box["text"], f"message box {box}")
    check(value(lines, "exit") == 101, f"exit {value(lines, 'exit')}")
    check(stderr.startswith(FATAL) and "0x80070002" in stderr, f"stderr {stderr!r}")


class OpenLog:
    """What the fake xdg-open and xdg-email receive, through a pipe: reading
    it waits for the next call, bounded by a time-out."""

    def __init__(self, test):
        self.path = os.path.join(test.folder, "opened.fifo")
        os.mkfifo(self.path)
        self.reader = os.open(self.path, os.O_RDONLY | os.O_NONBLOCK)
        # Our own writer keeps the pipe from reading as ended between calls.
        self.writer = os.open(self.path, os.O_WRONLY)
        test.env["QOVRA_FAKE_OPEN_LOG"] = self.path
        self.pending = b""

    def next_line(self, timeout=30):
        while b"\n" not in self.pending:
            ready, _, _ = select.select([self.reader], [], [], timeout)
            check(ready, "the desktop's opener was not called in time")
            self.pending += os.read(self.reader, 4096)
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()


def shell_open_reaches_the_desktop(test):
    log = OpenLog(test)

    def opened(*arguments):
        done = test.wine(test.args.probe, "open", *arguments)
        check(done.returncode == 0, f"probe open: {done.stdout} {done.stderr}")
        return json.loads(done.stdout.strip().splitlines()[-1])

    result = opened("https://ab/c")
    check(result["opened"], f"https: {result}")
    check(log.next_line() == "xdg-open https://ab/c", "https: not handed to xdg-open")
    result = opened("mailto:ab")
    check(result["opened"], f"mailto: {result}")
    check(log.next_line() == "xdg-email mailto:ab", "mailto: not handed to xdg-email")
    # No program is registered for tel: in Wine: the shell's own error.
    result = opened("tel:12")
    check(not result["opened"] and result["error"] == result["notFoundText"], f"tel: {result}")
    check(result["error"].endswith(" (os error 2)"), f"tel: {result}")
    # A named program is looked up in PATH and not found there.
    result = opened("https://ab/c", "firefox")
    check(not result["opened"] and result["error"] == result["notFoundText"], f"firefox: {result}")


def bridge_call(callback, module, message):
    """A bridge call as the page's invoke function posts it."""
    return [str(callback), json.dumps({"cmd": "host", "__hostModule": module, "callback": callback,
                                       "error": callback + 1, "message": message})]


def settled(lines, callback):
    """(True, value) or (False, error) from the reply script for `callback`."""
    script = next(line["line"]["script"] for line in lines if line.get("reply") == callback)
    for outcome, n in [(True, callback), (False, callback + 1)]:
        call = f'window["_{n}"]('
        if script.count(call) == 1 and f'if (window["_{n}"])' in script:
            argument = script.split(call, 1)[1].rsplit(")\n    } else {", 1)[0]
            return outcome, json.loads(argument)
    raise Failure(f"reply for {callback} settles neither callback: {script!r}")


QUERIES = ["scaleFactor", "innerPosition", "outerPosition", "innerSize", "outerSize", "isFullscreen", "isMinimized",
           "isMaximized", "isFocused", "isDecorated", "isResizable", "isMaximizable", "isMinimizable", "isClosable",
           "isVisible", "title", "currentMonitor", "primaryMonitor", "availableMonitors", "theme"]


def delivered(log, event):
    """The payloads of the event deliveries of `event`, in order."""
    head = f'event: "{event}", windowLabel: "main", payload: '
    return [json.loads(line["script"].split(head, 1)[1].rsplit("}) })()", 1)[0])
            for line in log if line.get("call") == "ExecuteScript" and head in line["script"]]


def resize_and_move_reach_the_page_and_the_web_view(test):
    listen = [{"cmd": "listen", "event": name, "windowLabel": "main", "handler": 7 + i}
              for i, name in enumerate(["host://resize", "host://move"])]
    steps = ["ready", "ask", *bridge_call(500, "Event", listen[0]), "ask", *bridge_call(502, "Event", listen[1]),
             "place", "40", "30", "1000", "700",
             # A message that answers only after the moves: the notices are
             # all in the log by then.
             "ask", *bridge_call(504, "Window", {"cmd": "manage", "data": {"cmd": {"type": "innerSize"}}}),
             "facts", "sysclose", "exit"]
    lines, stderr = test.launch(steps)
    facts = value(lines, "facts")
    check(facts["outer"] == [40, 30, 1000, 700], f"the window was not placed: {facts['outer']}")
    client = {"width": facts["client"][0], "height": facts["client"][1]}
    with open(test.env["QOVRA_WV2_LOG"], encoding="utf-8") as f:
        log = [json.loads(line) for line in f]
    check(delivered(log, "host://resize") == [client], f"resize deliveries {delivered(log, 'host://resize')}")
    check(delivered(log, "host://move") == [{"x": 40, "y": 30}], f"move deliveries {delivered(log, 'host://move')}")
    # The web view follows: its bounds are the new client area, and it
    # hears that its parent moved.
    bounds = [line for line in log if line.get("call") == "put_Bounds"]
    check(bounds and (bounds[-1]["right"] - bounds[-1]["left"], bounds[-1]["bottom"] - bounds[-1]["top"])
          == tuple(facts["client"]), f"last bounds {bounds[-1:]} for client {facts['client']}")
    check(any(line.get("call") == "NotifyParentWindowPositionChanged" for line in log), "the web view never heard of the move")
    check(settled(lines, 504) == (True, client), f"innerSize {settled(lines, 504)}")
    check(value(lines, "exit") == 0, f"exit {value(lines, 'exit')}, stderr {stderr!r}")


def theme_follows_the_system_app_mode(test):
    done = test.wine("reg", "add", r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize",
                     "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", "1", "/f")
    check(done.returncode == 0, f"reg add failed: {done.stderr}")
    listen = {"cmd": "listen", "event": "host://theme-changed", "windowLabel": "main", "handler": 7}
    theme = {"cmd": "manage", "data": {"cmd": {"type": "theme"}}}
    steps = ["ready", "ask", *bridge_call(400, "Window", theme), "ask", *bridge_call(402, "Event", listen),
             "dark-mode", "ask", *bridge_call(404, "Window", theme), "sysclose", "exit"]
    lines, stderr = test.launch(steps)
    check(settled(lines, 400) == (True, "light"), f"before: {settled(lines, 400)}")
    check(settled(lines, 402)[0], f"listen: {settled(lines, 402)}")
    check(settled(lines, 404) == (True, "dark"), f"after: {settled(lines, 404)}")
    with open(test.env["QOVRA_WV2_LOG"], encoding="utf-8") as f:
        log = [json.loads(line) for line in f]
    schemes = [line["value"] for line in log if line.get("call") == "Profile.put_PreferredColorScheme"]
    check(schemes == ["dark"], f"the web view's colour schemes: {schemes}")
    events = [line["script"] for line in log if line.get("call") == "ExecuteScript"
              and 'event: "host://theme-changed"' in line["script"]]
    check(len(events) == 1 and 'payload: "dark"' in events[0], f"theme-changed deliveries: {events}")
    check(value(lines, "exit") == 0, f"exit {value(lines, 'exit')}, stderr {stderr!r}")


def window_queries_answer_what_the_window_system_reports(test):
    steps = ["ready", "active", "facts"]
    for i, query in enumerate(QUERIES):
        steps += ["ask", *bridge_call(100 + 2 * i, "Window", {"cmd": "manage", "data": {"cmd": {"type": query}}})]
    # The label of the calling window names the same window.
    steps += ["ask", *bridge_call(200, "Window", {"cmd": "manage", "data": {"label": "main", "cmd": {"type": "title"}}})]
    steps += ["facts", "sysclose", "exit"]
    lines, stderr = test.launch(steps)
    facts = [line["facts"] for line in lines if "facts" in line]
    check(facts[0] == facts[1],
          f"the window changed while it was asked: {facts}")
    f = facts[0]
    monitors = [{"name": m["name"], "size": {"width": m["rect"][2], "height": m["rect"][3]},
                 "position": {"x": m["rect"][0], "y": m["rect"][1]}, "scaleFactor": f["dpi"] / 96}
                for m in f["monitors"]]
    primary = [m for m, raw in zip(monitors, f["monitors"]) if raw["primary"]]
    check(len(monitors) == 1 and primary, f"Wine under Xvfb has one primary monitor: {f['monitors']}")
    expected = {
        "scaleFactor": f["dpi"] / 96,
        "innerPosition": {"x": f["clientOrigin"][0], "y": f["clientOrigin"][1]},
        "outerPosition": {"x": f["outer"][0], "y": f["outer"][1]},
        "innerSize": {"width": f["client"][0], "height": f["client"][1]},
        "outerSize": {"width": f["outer"][2], "height": f["outer"][3]},
        "isFullscreen": False, "isMinimized": False, "isMaximized": False, "isFocused": True,
        "isDecorated": True, "isResizable": True, "isMaximizable": True, "isMinimizable": True, "isClosable": True,
        "isVisible": True, "title": f["title"], "currentMonitor": monitors[0], "primaryMonitor": primary[0],
        "availableMonitors": monitors, "theme": "light",
    }
    for i, query in enumerate(QUERIES):
        ok, answer = settled(lines, 100 + 2 * i)
        check(ok, f"{query} rejected: {answer}")
        check(answer == expected[query], f"{query}: {answer!r} but the window system says {expected[query]!r}")
    check(settled(lines, 200) == (True, "QovraChat"), f"title by label: {settled(lines, 200)}")
    # Key order and number forms are the reply's own: 1.5 as 1.5, 1 as 1.0.
    script = next(line["line"]["script"] for line in lines if line.get("reply") == 100)
    check(f'window["_100"]({f["dpi"] / 96!r})' in script, f"scale factor written as {script!r}")
    check(value(lines, "exit") == 0, f"exit {value(lines, 'exit')}, stderr {stderr!r}")


PATTERN = r"^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+"


def shell_open_through_the_bridge(test):
    log = OpenLog(test)
    steps = ["ready"]
    # Refused by the pattern (nothing after the host's first letter), though
    # the desktop would open it.
    steps += ["ask", *bridge_call(300, "Shell", {"cmd": "open", "path": "https://x"})]
    steps += ["ask", *bridge_call(302, "Shell", {"cmd": "open", "path": "tel:12"})]
    steps += ["ask", *bridge_call(304, "Shell", {"cmd": "open", "path": "https://ab/c"})]
    steps += ["hold", "sysclose", "exit"]
    seen = {}

    def on_line(line):
        if line.get("reply") == 304:
            # The allowed address is the first and only one the desktop gets.
            seen["first"] = log.next_line()
            test.release()

    lines, stderr = test.launch(steps, on_line=on_line)
    check(settled(lines, 300) == (False, "shell error: failed to open: Scoped command argument at position 0 was "
                                         "found, but failed regex validation " + PATTERN), f"refused: {settled(lines, 300)}")
    ok, error = settled(lines, 302)
    check(not ok and error.startswith("shell error: failed to open: Scoped shell IO error: ")
          and error.endswith(" (os error 2)"), f"tel: {error!r}")
    check(settled(lines, 304) == (True, None), f"https: {settled(lines, 304)}")
    check(seen.get("first") == "xdg-open https://ab/c", f"the desktop got {seen.get('first')!r} first")
    check(value(lines, "exit") == 0, f"exit {value(lines, 'exit')}, stderr {stderr!r}")


CASES = {f.__name__: f for f in [window_at_96_dpi, window_at_144_dpi,
                                  closed_while_starting_exits_0, profile_folder_created_with_parents,
                                  no_runtime_exits_101, shell_open_reaches_the_desktop, shell_open_through_the_bridge,
                                  window_queries_answer_what_the_window_system_reports,
                                  theme_follows_the_system_app_mode,
                                  resize_and_move_reach_the_page_and_the_web_view]}


def main():
    parser = argparse.ArgumentParser()
    for name in ["work", "exe", "loader", "probe", "fakebin", "prefix", "display"]:
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--stub", default=None, help="the recording loader, when the build has one")
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    for name in ["work", "exe", "loader", "probe", "fakebin", "prefix", "display", "stub"]:
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    try:
        CASES[args.case](Test(args))
    except Failure as failure:
        print(f"FAILED {args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
