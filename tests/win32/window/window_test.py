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
import struct
import subprocess
import sys
import time
import zlib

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
    if os.path.lexists(target):
        os.remove(target)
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
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("WEBVIEW2_") and k not in ("LC_ALL", "LC_MESSAGES", "LANGUAGE")}
        # Wine takes the user's display language from the locale: English
        # unless a test asks for another.
        self.env.update(WINEPREFIX=args.prefix, DISPLAY=display, WINEDEBUG="-all", LANG="en_US.UTF-8",
                        PATH=args.fakebin + os.pathsep + os.environ.get("PATH", ""))

    def program(self, loader=None):
        """The program in this test's folder, with `loader` beside it: links
        where the file system has them, as each test's folder would
        otherwise hold a copy of the program with its debugging data."""
        exe = os.path.join(self.folder, "QovraChat.exe")
        place(self.args.exe, exe)
        if loader:
            place(loader, os.path.join(self.folder, "WebView2Loader.dll"))
        return exe

    def wine(self, *command, timeout=60):
        # Under a full parallel leg Wine now and then gives up before the
        # program runs: a failing exit and not a word from either. Every
        # probe command says something, so that is started again.
        for _ in range(3):
            done = subprocess.run(["wine", *command], env=self.env, capture_output=True, text=True,
                                  timeout=timeout, check=False)
            if done.returncode == 0 or done.stdout or done.stderr:
                return done
            print(f"wine: ended with {done.returncode} before {command[0]} said anything; starting it again",
                  file=sys.stderr, flush=True)
        return done

    def launch(self, steps, loader=None, on_line=None, timeout=40):
        """Runs the probe's steps; returns its lines and the program's stderr."""
        exe = self.program(loader if loader is not None else self.args.stub)
        # A file of its own each run: a program of an earlier run may still
        # hold its standard error open while it ends.
        self.launches = getattr(self, "launches", 0) + 1
        err = os.path.join(self.folder, f"stderr-{self.launches}.txt")
        self.env["QOVRA_WV2_LOG"] = os.path.join(self.folder, "runtime.jsonl")
        # The loader appends: each run gets a log of its own.
        if os.path.exists(self.env["QOVRA_WV2_LOG"]):
            os.remove(self.env["QOVRA_WV2_LOG"])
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

    def shoot(self, name, rect, drawn=lambda rows: True, timeout=20):
        """A screenshot of `rect` (x, y, width, height on the screen) as
        <shots>/<name>.png, for a person to look at; its pixels as rows of
        (r, g, b). Wine and the window manager draw in their own time: the
        screen is read again until `drawn` says it is, within the bound."""
        x = X11(self.env["DISPLAY"])
        deadline = time.monotonic() + timeout
        rows = x.pixels(*rect)
        while not drawn(rows) and time.monotonic() < deadline:
            # The X server's next event, or a short while: no fixed sleep.
            x.wait_for_event(0.05)
            rows = x.pixels(*rect)
        x.close()
        os.makedirs(self.args.shots, exist_ok=True)
        write_png(os.path.join(self.args.shots, name + ".png"), rows)
        return rows

    def redirect_local_app_data(self, target):
        done = self.wine("reg", "add", SHELL_FOLDERS, "/v", "Local AppData", "/t", "REG_EXPAND_SZ",
                         "/d", windows_path(target), "/f")
        check(done.returncode == 0, f"reg add failed: {done.stderr}")


def write_png(path, rows):
    """An RGB PNG of `rows` (lists of (r, g, b))."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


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
    check(facts["client"] == client, f"client area {facts['client']} instead of {client}")
    check(facts["caption"] and facts["sizing"], f"frame styles {facts}")
    # The desktop gets the window's big and small icons from Wine, each at
    # the size the system asks for at the window's DPI, drawn from the
    # program's own icon (not Wine's default); the image's transparent
    # surround and soft edges survive as alpha.
    icons = seen.get("icons", [])
    sizes = [(width, height) for width, height, _ in icons]
    big, small = 32 * facts["dpi"] // 96, 16 * facts["dpi"] // 96
    check(sizes == [(big, big), (small, small)], f"the desktop's icons are {sizes}, not {big} and {small} pixels")
    for width, height, pixels in icons:
        with open(os.path.join(test.args.artwork, f"icon-{width}.rgba"), "rb") as f:
            drawn = f.read()
        worst = max(abs(((pixel >> shift) & 0xFF) - drawn[4 * i + channel])
                    for i, pixel in enumerate(pixels) for channel, shift in enumerate((16, 8, 0, 24)))
        check(worst <= 2, f"the {width}-pixel icon differs from the program's by up to {worst} in a channel")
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

    class Image(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                    ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]

    def wait_for_event(self, seconds):
        """Until the connection has something to read, or `seconds` pass."""
        self.x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        select.select([self.x11.XConnectionNumber(self.connection)], [], [], seconds)

    def pixels(self, x, y, width, height):
        """What the screen shows in the rectangle, as rows of (r, g, b)."""
        x11 = self.x11
        x11.XGetImage.restype = ctypes.POINTER(X11.Image)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        image = x11.XGetImage(self.connection, x11.XDefaultRootWindow(self.connection), x, y, width, height,
                              0xFFFFFFFF, 2)  # ZPixmap
        check(image, f"no image of {x},{y} {width}x{height}")
        info = image.contents
        check(info.bits_per_pixel == 32 and info.byte_order == 0, f"a screen of {info.bits_per_pixel} bits")
        data = ctypes.string_at(info.data, info.bytes_per_line * info.height)
        rows = [[(data[row * info.bytes_per_line + 4 * col + 2], data[row * info.bytes_per_line + 4 * col + 1],
                  data[row * info.bytes_per_line + 4 * col]) for col in range(info.width)] for row in range(info.height)]
        x11.XFree(info.data)
        x11.XFree(image)
        return rows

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


# The start-up failure box's words, by language: what failed, what the
# user can do, the buttons.
WORDS = {
    "en": {
        "data folder": ["QovraChat cannot create the folder where it keeps your data.",
                        "Check that the folder named below can be written to and that the disk is not full, "
                        "then start QovraChat again."],
        "profile in use": ["QovraChat is already running with other settings.",
                           "Close every QovraChat window, then start QovraChat again."],
        "no runtime": ["QovraChat needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.",
                       "Download the runtime from Microsoft and install it, then start QovraChat again."],
        "refused": ["QovraChat cannot start the Microsoft Edge WebView2 Runtime, which shows its pages.",
                    "Start QovraChat again. If this keeps happening, restart the computer or install the runtime "
                    "again from Microsoft."],
        "details": "Details: ", "close": "Close", "download": "Download the runtime",
    },
    "de": {
        "data folder": ["QovraChat kann den Ordner für Ihre Daten nicht anlegen.",
                        "Prüfen Sie, ob in den unten genannten Ordner geschrieben werden kann und der Datenträger "
                        "nicht voll ist, und starten Sie QovraChat dann erneut."],
        "no runtime": ["QovraChat benötigt die Microsoft Edge WebView2 Runtime, die auf diesem Computer nicht "
                       "installiert ist.",
                       "Laden Sie die Runtime von Microsoft herunter, installieren Sie sie und starten Sie QovraChat "
                       "dann erneut."],
        "details": "Details: ", "close": "Schließen", "download": "Runtime herunterladen",
    },
}
LOCALES = {"en": "en_US.UTF-8", "de": "de_DE.UTF-8"}


def told_then_101(test, problem, language, button, shot, loader=None, on_box=None):
    """Starts the program in a state that fails, reads its one box, presses
    `button`, and checks the box's words, then the fatal text and 101."""
    test.env["LANG"] = LOCALES[language]
    words = WORDS[language]
    seen = {}

    def drawn(rows):
        # Wine draws a new box's controls on a black surface: it is done
        # when black is left only to its frame and its text.
        black = sum(pixel == (0, 0, 0) for row in rows for pixel in row)
        return black < len(rows) * len(rows[0]) // 10

    def on_line(line):
        if "answer" in line:
            seen["box"] = line["answer"]
            test.shoot(shot, line["answer"]["rect"], drawn)
            test.release()
            if on_box:
                on_box()

    lines, stderr = test.launch(["answer", button, "exit"], loader=loader, on_line=on_line)
    box = seen.get("box")
    check(box, f"no box: {lines}")
    check(value(lines, "exit") == 101, f"exit {value(lines, 'exit')}")
    check(stderr.startswith(FATAL) and stderr.endswith("\n") and stderr.count("\n") == 1, f"stderr {stderr!r}")
    check(box["title"] == "QovraChat", f"title {box['title']!r}")
    # What failed, what to do, and the failure as standard error words it.
    description = stderr[len(FATAL):-1]
    check(box["texts"] == words[problem] + [words["details"] + description], f"box texts {box['texts']}")
    expected_buttons = [words["download"], words["close"]] if problem == "no runtime" else [words["close"]]
    check(box["buttons"] == expected_buttons, f"buttons {box['buttons']}")
    check(not any("Evergreen" in text for text in box["texts"]), f"box texts {box['texts']}")
    return description


def data_folder_below_a_file(test):
    blocker = os.path.join(test.folder, "not-a-folder")
    with open(blocker, "w") as f:
        f.write("a file\n")
    test.redirect_local_app_data(blocker)
    return blocker


def startup_failure_exits_101(test):
    # The data folder's parent is a file: the folder cannot be made.
    data_folder_below_a_file(test)
    description = told_then_101(test, "data folder", "en", "Close", "box-data-folder-en")
    check(description.startswith("the web view's data folder cannot be created"), f"stderr {description!r}")


def startup_failure_in_german(test):
    data_folder_below_a_file(test)
    description = told_then_101(test, "data folder", "de", "Schließen", "box-data-folder-de")
    # Standard error keeps the program's own English.
    check(description.startswith("the web view's data folder cannot be created"), f"stderr {description!r}")


def web_view_refusals_are_told_and_exit_101(test):
    # The runtime refuses the profile another copy uses with other options,
    # or does not start at all.
    for result, problem in [("8007139F", "profile in use"), ("80004005", "refused")]:
        test.env["QOVRA_WV2_STUB_ENVIRONMENT_FAILS"] = result
        description = told_then_101(test, problem, "en", "Close", "box-" + problem.replace(" ", "-") + "-en")
        check(("0x" + result) in description, f"stderr {description!r}")


def profile_folder_created_with_parents(test):
    base = os.path.join(test.folder, "nested", "local")
    test.redirect_local_app_data(base)
    lines, stderr = test.launch(["facts", "sysclose", "exit"])
    check(value(lines, "exit") == 0, f"exit {value(lines, 'exit')}, stderr {stderr!r}")
    check(os.path.isdir(os.path.join(base, IDENTIFIER)), f"no {IDENTIFIER} in {base}")


def no_runtime_exits_101(test):
    # Microsoft's loader finds no runtime; the box's button opens Microsoft's
    # download page in the browser.
    log = OpenLog(test)
    opened = {}

    def on_box():
        opened["line"] = log.next_line()

    description = told_then_101(test, "no runtime", "en", "Download the runtime", "box-no-runtime-en",
                                loader=test.args.loader, on_box=on_box)
    check("0x80070002" in description, f"stderr {description!r}")
    check(opened.get("line") == "xdg-open " + test.args.download_url, f"the browser got {opened.get('line')!r}")


def no_runtime_in_german(test):
    told_then_101(test, "no runtime", "de", "Schließen", "box-no-runtime-de", loader=test.args.loader)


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
    # The prefix's other tests move its data folder: this one has its own.
    test.redirect_local_app_data(os.path.join(test.folder, "local"))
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
    # The colour under the page follows too.
    backgrounds = [(line["r"], line["g"], line["b"]) for line in log if line.get("call") == "put_DefaultBackgroundColor"]
    check(backgrounds == [(255, 255, 255), (0x20, 0x20, 0x20)], f"the web view's backgrounds: {backgrounds}")
    events = [line["script"] for line in log if line.get("call") == "ExecuteScript"
              and 'event: "host://theme-changed"' in line["script"]]
    check(len(events) == 1 and 'payload: "dark"' in events[0], f"theme-changed deliveries: {events}")
    check(value(lines, "exit") == 0, f"exit {value(lines, 'exit')}, stderr {stderr!r}")


def set_app_mode(test, light):
    done = test.wine("reg", "add", r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize",
                     "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", "1" if light else "0", "/f")
    check(done.returncode == 0, f"reg add failed: {done.stderr}")


def window_is_painted_in_the_theme_before_the_page_shows(test):
    # The recording loader's web view never draws a page: what shows is the
    # window's own paint, as on Windows while the runtime starts. The
    # prefix's other tests move its data folder: this one has its own.
    test.redirect_local_app_data(os.path.join(test.folder, "local"))
    for name, light, colour in [("light", True, (255, 255, 255)), ("dark", False, (0x20, 0x20, 0x20))]:
        set_app_mode(test, light)
        seen = {}

        def on_line(line):
            if "facts" in line:
                facts = line["facts"]
                x, y, width, height = facts["outer"]
                left, top = facts["clientOrigin"][0] - x, facts["clientOrigin"][1] - y

                def client(rows):
                    return [row[left:left + facts["client"][0]] for row in rows[top:top + facts["client"][1]]]

                def drawn(rows):
                    # The frame is drawn, and the client area shows one
                    # colour all over: whatever is still to come has come.
                    frame = any(pixel != (0, 0, 0) for row in rows[:top] for pixel in row)
                    return frame and len({pixel for row in client(rows) for pixel in row}) == 1

                rows = test.shoot(f"window-before-page-{name}", [x, y, width, height], drawn)
                seen["colours"] = {pixel for row in client(rows) for pixel in row}
                test.release()

        lines, stderr = test.launch(["ready", "facts", "hold", "sysclose", "exit"], on_line=on_line)
        check(seen.get("colours") == {colour}, f"{name}: the client area shows {sorted(seen.get('colours', []))[:8]}")
        # The web view is given the same colour for the time before its
        # page paints, before it navigates.
        with open(test.env["QOVRA_WV2_LOG"], encoding="utf-8") as f:
            log = [json.loads(line) for line in f]
        calls = [line.get("call") for line in log]
        backgrounds = [(line["a"], line["r"], line["g"], line["b"]) for line in log
                       if line.get("call") == "put_DefaultBackgroundColor"]
        check(backgrounds == [(255, *colour)], f"{name}: the web view's backgrounds {backgrounds}")
        check(calls.index("put_DefaultBackgroundColor") < calls.index("Navigate"), f"{name}: set after navigating")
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
                                  closed_while_starting_exits_0, startup_failure_exits_101, startup_failure_in_german,
                                  web_view_refusals_are_told_and_exit_101, profile_folder_created_with_parents,
                                  no_runtime_exits_101, no_runtime_in_german, shell_open_reaches_the_desktop, shell_open_through_the_bridge,
                                  window_queries_answer_what_the_window_system_reports,
                                  theme_follows_the_system_app_mode,
                                  window_is_painted_in_the_theme_before_the_page_shows,
                                  resize_and_move_reach_the_page_and_the_web_view]}


def main():
    parser = argparse.ArgumentParser()
    for name in ["work", "exe", "loader", "probe", "fakebin", "prefix", "display", "download-url", "shots",
                 "artwork"]:
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--stub", default=None, help="the recording loader, when the build has one")
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    for name in ["work", "exe", "loader", "probe", "fakebin", "prefix", "display", "stub", "shots", "artwork"]:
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
