#!/usr/bin/env python3
"""QovraChat.exe under Wine on the WebView2 stand-in, on the pages of the
Linux end-to-end tests (tests/e2e/pages).

  e2e_windows.py --exe QovraChat.exe --loader WebView2Loader.dll --work DIR
                 --pages tests/e2e/pages --fixture tests/win32/window/fixture.sh CASE...

Each case starts the program on one page of the application origin
(http://127.0.0.1:PORT/, the Windows test build's address), waits for the
page's report and checks it. The test servers work as the Linux ones do:
"/" serves the case's page, /report collects what pages POST.
"""
import argparse
import http.server
import json
import os
import shutil
import subprocess
import sys
import threading
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "relay"))
import relay  # noqa: E402

APP_HOST, REMOTE_HOST = "127.0.0.1", "127.0.0.2"

# Where WebView2 differs from WebKitGTK by design, the Windows expectation,
# stated once for every case.
PLATFORM = {
    # The local protocol's origin: WebView2 has no custom schemes, so the
    # program serves host:// as https://host.localhost through the resource
    # filter. Pages that name the Linux origin are served with this one.
    "local_origin": ("host://localhost", "https://host.localhost"),
    # A move of the X window to (x, y): under Wine the X window is the client
    # area (the X window manager draws the frame), while Windows reports the
    # window's outer corner, less the frame Windows computes at 96 DPI
    # (measured: 4 pixels of border, 23 of caption and border).
    "moved_to": lambda x, y: {"x": x - 4, "y": y - 23},
    # The window fixture's Xvfb screen, one monitor at 96 DPI.
    "screen": {"width": 2560, "height": 1600},
    # An uncaught exception's ErrorEvent.message: Chromium, under WebView2,
    # says "Uncaught " before the error's own text; WebKit does not.
    "uncaught": lambda text: "Uncaught " + text,
}


class Reports:
    def __init__(self):
        self.items = []
        self.cond = threading.Condition()

    def add(self, report):
        with self.cond:
            self.items.append(report)
            self.cond.notify_all()

    def take(self, kind, timeout=40):
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for r in self.items:
                    if r.get("kind") == kind and not r.get("_taken"):
                        r["_taken"] = True
                        return r.get("data")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no report %r in %ss; got %s" % (kind, timeout, [r.get("kind") for r in self.items]))
                self.cond.wait(left)


def make_server(host, port, folders, reports, state):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            if self.path == "/report":
                try:
                    reports.add(json.loads(body))
                except ValueError:
                    pass
            self.send_response(200)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Content-Type", "application/json")
            self.end_headers()
            self.wfile.write(b"{}")

        def do_GET(self):
            name = self.path.split("?")[0].lstrip("/") or state["root"]
            path = None
            for folder in folders:
                candidate = os.path.normpath(os.path.join(folder, name))
                if candidate.startswith(os.path.normpath(folder)) and os.path.isfile(candidate):
                    path = candidate
                    break
            if path is None:
                self.send_response(404)
                self.end_headers()
                return
            data = open(path, "rb").read()
            if name.endswith(".html") and state.get("platform", "windows") == "windows":
                linux, windows = PLATFORM["local_origin"]
                data = data.replace(linux.encode(), windows.encode())
            self.send_response(200)
            self.send_header("Content-Type", "text/javascript" if name.endswith(".js") else "text/html; charset=utf-8")
            self.send_header("Cache-Control", "no-store")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

    http.server.ThreadingHTTPServer.allow_reuse_address = True
    server = http.server.ThreadingHTTPServer((host, port), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Run:
    """One program start on one page."""

    def __init__(self, ctx, name, page):
        self.ctx = ctx
        self.folder = os.path.join(ctx.work, name)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.exe = os.path.join(self.folder, "QovraChat.exe")
        shutil.copy(ctx.args.exe, self.exe)
        shutil.copy(ctx.args.loader, os.path.join(self.folder, "WebView2Loader.dll"))
        self.log = os.path.join(self.folder, "wv2.jsonl")
        ctx.state["root"] = page
        env = {k: v for k, v in os.environ.items() if not k.startswith("WEBVIEW2_")}
        self.open_log = os.path.join(self.folder, "opened.txt")
        env.update(WINEPREFIX=ctx.prefix, WINEDEBUG="-all", DISPLAY=ctx.display,
                   QOVRA_WV2_RELAY_PORT=str(ctx.relay_port), QOVRA_WV2_LOG=self.log,
                   QOVRA_FAKE_OPEN_LOG=self.open_log,
                   PATH=os.path.abspath(ctx.args.fakebin) + os.pathsep + os.environ.get("PATH", ""))
        self.output = open(os.path.join(self.folder, "output.txt"), "wb")
        self.process = subprocess.Popen(["wine", self.exe], env=env, stdout=self.output, stderr=subprocess.STDOUT,
                                        cwd=self.folder)

    def lines(self):
        try:
            return [json.loads(l) for l in open(self.log, encoding="utf-8")]
        except OSError:
            return []

    def read_output(self):
        self.output.flush()
        return open(os.path.join(self.folder, "output.txt"), encoding="utf-8", errors="replace").read()

    def stop(self):
        if self.process.poll() is None:
            subprocess.call(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=self.ctx.prefix))
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
        self.output.close()


def expect_equal(failures, what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


def refusal(capability):
    return "'%s' not in the allowlist (https://chat.qovra.ai/docs/desktop/allowlist)" % capability


# --- cases -----------------------------------------------------------------

def case_bridge(ctx, run, failures):
    """The service page's bridge calls, answered as on Linux (tests/e2e/bridge_test.cpp)."""
    r = ctx.reports.take("bridge")
    expect_equal(failures, "ipcType", r.get("ipcType"), "object")
    expect_equal(failures, "ipcKept", r.get("ipcKept"), True)
    expect_equal(failures, "greet", r.get("greet"), {"ok": "Hello, Ann! You've been greeted from C++!"})
    expect_equal(failures, "appName", r.get("appName"), {"ok": "QovraChat"})
    expect_equal(failures, "appVersion", r.get("appVersion"), {"ok": "1.0.1"})
    expect_equal(failures, "hostVersion", r.get("hostVersion"), {"ok": "1.6.1"})
    expect_equal(failures, "appShow", r.get("appShow"), {"err": refusal("app > show")})
    expect_equal(failures, "granted", r.get("granted"), {"ok": False})
    expect_equal(failures, "request", r.get("request"), {"ok": "denied"})
    expect_equal(failures, "permission", r.get("permission"), "denied")
    expect_equal(failures, "shellFtp", r.get("shellFtp"),
                 {"err": "shell error: failed to open: Scoped command argument at position 0 was found, but failed "
                         "regex validation ^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+"})
    if not isinstance(r.get("listenId"), int) or r.get("listenId") < 0:
        failures.append("listenId: got %r" % r.get("listenId"))
    expect_equal(failures, "title", r.get("title"), {"ok": "QovraChat"})
    expect_equal(failures, "setTitle", r.get("setTitle"), {"err": refusal("window > setTitle")})
    expect_equal(failures, "shellExecute", r.get("shellExecute"), {"err": refusal("shell > execute or shell > sidecar")})
    expect_equal(failures, "fs", r.get("fs"),
                 {"err": "The `Fs` module is not enabled. You must enable one of its APIs in the allowlist."})
    expect_equal(failures, "event", r.get("event"), {"event": "ping", "windowLabel": "main", "payload": {"n": 1}})


def scope_refusal(url):
    return "Scope not defined for window `main` and URL `%s`. See " % url


def case_go_remote(ctx, run, failures):
    """A page of another origin gets the scope refusal: the origin is the web view's current address."""
    r = ctx.reports.take("remote")
    remote = "http://%s:%d" % (REMOTE_HOST, ctx.args.port)
    expect_equal(failures, "location", r.get("location"), remote + "/remote.html")
    for key in ("greet", "title"):
        err = (r.get(key) or {}).get("err")
        if not isinstance(err, str) or not err.startswith(scope_refusal(remote + "/remote.html")):
            failures.append("%s: got %r" % (key, r.get(key)))


def case_frames(ctx, run, failures):
    """No sub-frame reaches the bridge, though the runtime runs the scripts in every frame."""
    cross = ctx.reports.take("frame-http://%s:%d" % (REMOTE_HOST, ctx.args.port))
    same = ctx.reports.take("frame-http://%s:%d" % (APP_HOST, ctx.args.port))
    top = ctx.reports.take("frames")
    for name, frame in (("cross", cross), ("same", same)):
        for key in ("ipc", "handler", "invoke"):
            expect_equal(failures, "%s frame %s" % (name, key), frame.get(key), "undefined")
    expect_equal(failures, "cross topDispatch", cross.get("topDispatch"), "refused")
    expect_equal(failures, "top greet", top.get("greet"), {"ok": "Hello, top! You've been greeted from C++!"})
    expect_equal(failures, "leaked", top.get("leaked"), [])


def case_together(ctx, run, failures):
    """Calls posted together are each answered once, in order."""
    r = ctx.reports.take("together")
    expect_equal(failures, "greetsRight", r.get("greetsRight"), True)
    expect_equal(failures, "order", r.get("order"), True)
    expect_equal(failures, "refused", r.get("refused"),
                 {"err": "invalid args `name` for command `greet`: command greet missing required key name"})
    expect_equal(failures, "versions", r.get("versions"), ["1.0.1"])
    expect_equal(failures, "errors", r.get("errors"), [PLATFORM["uncaught"]("Error: thrown by the page")])
    expect_equal(failures, "leftover", r.get("leftover"), 3)


def case_queries(ctx, run, failures):
    """Window queries answer from the real Wine window, at 96 DPI."""
    r = ctx.reports.take("queries")
    expect_equal(failures, "scaleFactor", r.get("scaleFactor"), {"ok": 1})
    expect_equal(failures, "innerSize", r.get("innerSize"), {"ok": {"width": 1280, "height": 800}})
    view = r.get("view") or {}
    expect_equal(failures, "the page's own size", {"width": round(view.get("width", 0) * view.get("ratio", 0)),
                                                   "height": round(view.get("height", 0) * view.get("ratio", 0))},
                 {"width": 1280, "height": 800})
    for flag in ("isFullscreen", "isMinimized", "isMaximized"):
        expect_equal(failures, flag, r.get(flag), {"ok": False})
    for flag in ("isDecorated", "isResizable", "isMaximizable", "isMinimizable", "isClosable", "isVisible"):
        expect_equal(failures, flag, r.get(flag), {"ok": True})
    if not isinstance((r.get("isFocused") or {}).get("ok"), bool):
        failures.append("isFocused: got %r" % r.get("isFocused"))
    expect_equal(failures, "title", r.get("title"), {"ok": "QovraChat"})
    expect_equal(failures, "byLabel", r.get("byLabel"), {"ok": "QovraChat"})
    expect_equal(failures, "otherLabel", r.get("otherLabel"), {"err": "webview not found: invalid label or it was closed"})
    screen = (r.get("currentMonitor") or {}).get("ok") or {}
    expect_equal(failures, "monitor size", screen.get("size"), PLATFORM["screen"])
    expect_equal(failures, "monitor position", screen.get("position"), {"x": 0, "y": 0})
    expect_equal(failures, "monitor scale", screen.get("scaleFactor"), 1)
    expect_equal(failures, "primaryMonitor", (r.get("primaryMonitor") or {}).get("ok"), screen)
    expect_equal(failures, "availableMonitors", (r.get("availableMonitors") or {}).get("ok"), [screen])
    expect_equal(failures, "theme", r.get("theme"), {"ok": "light"})
    expect_equal(failures, "darkScheme", r.get("darkScheme"), False)


def case_close_by_page(ctx, run, failures):
    """A page closing its window ends the program with 0, without a close request."""
    ctx.reports.take("listening")
    try:
        code = run.process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        failures.append("the program did not end after window.close()")
        return
    expect_equal(failures, "exit code", code, 0)
    expect_equal(failures, "close-requested reports", [r for r in ctx.reports.items if r.get("kind") == "close-requested"], [])


def case_protocol(ctx, run, failures):
    """Every local protocol request fails with one diagnostic line (the page asks the Windows local origin)."""
    r = ctx.reports.take("fetched")
    origin = PLATFORM["local_origin"][1]
    expect_equal(failures, "a%20b", r.get(origin + "/a%20b/?q=1#f"), "failed")
    expect_equal(failures, "root", r.get(origin + "/"), "failed")
    output = run.read_output()
    for line in ("Asset `a b` not found; fallback to a b.html\n", "Asset `index.html` not found; fallback to index.html.html\n"):
        expect_equal(failures, "count of %r" % line, output.count(line), 1)


def xdotool(ctx, *words):
    out = subprocess.run(["xdotool"] + list(words), env=dict(os.environ, DISPLAY=ctx.display),
                         capture_output=True, text=True, timeout=20)
    return out.stdout.strip()


def program_window(ctx):
    found = xdotool(ctx, "search", "--sync", "--onlyvisible", "--name", "^QovraChat$")
    return found.split()[0]


def case_events(ctx, run, failures):
    """Resize, move and focus of the Wine window reach a listening page (tests/e2e/window_test.cpp)."""
    ctx.reports.take("listening")
    window = program_window(ctx)
    xdotool(ctx, "windowsize", window, "1000", "700")
    resized = ctx.reports.take("host://resize")
    expect_equal(failures, "resize", resized, {"windowLabel": "main", "payload": {"width": 1000, "height": 700}})
    view = None
    try:
        while view != resized.get("payload"):
            view = ctx.reports.take("view", timeout=10)
    except AssertionError:
        failures.append("the page never saw %r (last %r)" % (resized.get("payload"), view))
    xdotool(ctx, "windowmove", window, "120", "80")
    moved = ctx.reports.take("host://move")
    expect_equal(failures, "move", moved, {"windowLabel": "main", "payload": PLATFORM["moved_to"](120, 80)})
    other = subprocess.Popen(["xmessage", "-geometry", "+1800+1200", "elsewhere"], env=dict(os.environ, DISPLAY=ctx.display))
    try:
        other_window = xdotool(ctx, "search", "--sync", "--onlyvisible", "--name", "^xmessage$").split()[0]
        xdotool(ctx, "windowactivate", "--sync", other_window)
        expect_equal(failures, "blur", ctx.reports.take("host://blur"), {"windowLabel": "main", "payload": None})
        xdotool(ctx, "windowactivate", "--sync", window)
        expect_equal(failures, "focus", ctx.reports.take("host://focus"), {"windowLabel": "main", "payload": None})
    finally:
        other.kill()
        other.wait()


def case_link(ctx, run, failures):
    """A link to a new window opens in the default handler and the page stays (tests/e2e/shell_test.cpp)."""
    ctx.reports.take("ready")
    window = program_window(ctx)
    xdotool(ctx, "mousemove", "--window", window, "200", "100", "click", "1")
    deadline = time.monotonic() + 30
    opened = ""
    while time.monotonic() < deadline and not opened:
        # Another process writes it; there is nothing to wait on but the file.
        time.sleep(0.05)
        if os.path.exists(run.open_log):
            opened = open(run.open_log).read()
    expect_equal(failures, "opened", opened, "xdg-open https://example.org/docs?topic=links\n")
    xdotool(ctx, "windowsize", window, "1000", "700")
    after = ctx.reports.take("after-click")
    expect_equal(failures, "location", after.get("location"), "http://%s:%d/" % (APP_HOST, ctx.args.port))


GOLDEN = os.path.join(HERE, "parity_linux.json")


def run_linux(ctx, page, kind):
    """The Linux program on the same page, on the same display; its report."""
    folder = os.path.join(ctx.work, "linux")
    shutil.rmtree(folder, ignore_errors=True)
    env = {k: os.environ[k] for k in ("PATH", "LANG") if k in os.environ}
    env.update(HOME=folder, XDG_DATA_HOME=os.path.join(folder, "data"), XDG_CONFIG_HOME=os.path.join(folder, "config"),
               XDG_CACHE_HOME=os.path.join(folder, "cache"), XDG_RUNTIME_DIR=os.path.join(folder, "run"),
               DISPLAY=ctx.display)
    for d in ("data", "config", "cache", "run"):
        os.makedirs(os.path.join(folder, d), mode=0o700)
    ctx.state.update(root=page, platform="linux")
    out = open(os.path.join(folder, "output.txt"), "wb")
    process = subprocess.Popen(["dbus-run-session", "--", ctx.args.linux_exe], env=env, stdout=out,
                               stderr=subprocess.STDOUT, start_new_session=True)
    try:
        return ctx.reports.take(kind)
    finally:
        os.killpg(process.pid, 15)
        process.wait(timeout=20)
        out.close()
        ctx.state["platform"] = "windows"


def case_parity(ctx, run, failures):
    """One table of page calls, the same answers and refusals byte for byte on both platforms."""
    windows = ctx.reports.take("parity")
    run.stop()
    if ctx.args.linux_exe:
        linux = run_linux(ctx, "parity.html", "parity")
        if ctx.args.write_golden:
            with open(GOLDEN, "w", encoding="utf-8") as f:
                json.dump(linux, f, ensure_ascii=False, indent=1)
                f.write("\n")
    else:
        linux = json.load(open(GOLDEN, encoding="utf-8"))
    as_text = lambda rows: [json.dumps(row, ensure_ascii=False, sort_keys=True) for row in rows]
    w, l = as_text(windows), as_text(linux)
    for i in range(max(len(w), len(l))):
        if i >= len(w) or i >= len(l) or w[i] != l[i]:
            failures.append("row %d: Windows %s / Linux %s" % (i, w[i] if i < len(w) else None, l[i] if i < len(l) else None))


def ask_to_close(ctx, window):
    """What a window manager does for the close button: WM_DELETE_WINDOW."""
    sys.path.insert(0, ctx.args.window_tests)
    from window_test import X11  # the window tests' own Xlib calls
    x = X11(ctx.display)
    try:
        x.ask_to_close(int(window))
    finally:
        x.close()


def case_close_held(ctx, run, failures):
    """A labelled close listener keeps the window open (tests/e2e/lifecycle_test.cpp)."""
    ctx.reports.take("listening")
    window = program_window(ctx)
    ask_to_close(ctx, window)
    heard = ctx.reports.take("close-requested")
    expect_equal(failures, "event", heard.get("event"), "host://close-requested")
    expect_equal(failures, "windowLabel", heard.get("windowLabel"), "main")
    expect_equal(failures, "payload", heard.get("payload"), None)
    expect_equal(failures, "visible", heard.get("visible"), {"ok": True})
    expect_equal(failures, "running", run.process.poll(), None)
    expect_equal(failures, "still shown", window in xdotool(ctx, "search", "--onlyvisible", "--name", "^QovraChat$").split(), True)


def case_close_unlabelled(ctx, run, failures):
    """Closing without a labelled listener ends the program with 0."""
    ctx.reports.take("listening")
    ask_to_close(ctx, program_window(ctx))
    try:
        expect_equal(failures, "exit code", run.process.wait(timeout=30), 0)
    except subprocess.TimeoutExpired:
        failures.append("the program did not end after the close request")


SOURCE_X, SOURCE_Y = 1500, 100


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def start_drag_source(ctx, run, kind, items):
    out = open(os.path.join(run.folder, "drag_source.txt"), "w+")
    source = subprocess.Popen([ctx.args.drag_source, str(SOURCE_X), str(SOURCE_Y), kind] + items,
                              env=dict(os.environ, DISPLAY=ctx.display), stdout=out, stderr=subprocess.STDOUT,
                              text=True)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        out.seek(0)
        if "ready" in out.read():
            return source
        # The source writes its line when it is on screen; only the file says so.
        time.sleep(0.05)
    raise AssertionError("the drag source did not come up")


def drag_onto_window(ctx, kind):
    """Presses on the source and carries the drag over the program's window until the page hears `kind`."""
    cx, cy = SOURCE_X + 100, SOURCE_Y + 100
    xdotool(ctx, "mousemove", str(cx), str(cy), "mousedown", "1")
    for x in range(cx - 10, 599, -100):
        xdotool(ctx, "mousemove", str(x), "400")
    for step in range(100):
        try:
            return ctx.reports.take(kind, timeout=0.2)
        except AssertionError:
            # The target learns of the drag from pointer motion over it.
            xdotool(ctx, "mousemove", str(600 + (step % 2) * 10), "400")
    raise AssertionError("the page never heard " + kind)


HOVER, DROP, CANCEL = "host://file-drop-hover", "host://file-drop", "host://file-drop-cancelled"


def case_drop(ctx, run, failures):
    """Files dragged from another X client become hover and drop events with Windows paths (tests/e2e/drop_test.cpp)."""
    files = []
    for name in ("first.txt", "second file.txt"):
        path = os.path.join(run.folder, name)
        open(path, "w").write(name)
        files.append(path)
    ctx.reports.take("listening")
    source = start_drag_source(ctx, run, "files", files)
    try:
        paths = [windows_path(f) for f in files]
        expect_equal(failures, "hover", drag_onto_window(ctx, HOVER).get("payload"), paths)
        xdotool(ctx, "mouseup", "1")
        dropped = ctx.reports.take(DROP)
        expect_equal(failures, "drop", dropped.get("payload"), paths)
        expect_equal(failures, "history", dropped.get("history"), [HOVER, DROP])
    finally:
        xdotool(ctx, "mouseup", "1")
        source.kill()
        source.wait()


def case_drop_cancelled(ctx, run, failures):
    """Files dragged away again are cancelled."""
    path = os.path.join(run.folder, "kept.txt")
    open(path, "w").write("kept")
    ctx.reports.take("listening")
    source = start_drag_source(ctx, run, "files", [path])
    try:
        expect_equal(failures, "hover", drag_onto_window(ctx, HOVER).get("payload"), [windows_path(path)])
        xdotool(ctx, "mousemove", str(SOURCE_X + 100), str(SOURCE_Y + 100))
        cancelled = ctx.reports.take(CANCEL)
        expect_equal(failures, "payload", cancelled.get("payload"), None)
        expect_equal(failures, "history", cancelled.get("history"), [HOVER, CANCEL])
    finally:
        xdotool(ctx, "mouseup", "1")
        source.kill()
        source.wait()


CASES = {
    "drop": ("drop.html", case_drop),
    "drop_cancelled": ("drop.html", case_drop_cancelled),
    "close_held": ("close_held.html", case_close_held),
    "close_unlabelled": ("close_unlabelled.html", case_close_unlabelled),
    "parity": ("parity.html", case_parity),
    "link": ("link.html", case_link),
    "events": ("events.html", case_events),
    "bridge": ("bridge.html", case_bridge),
    "go_remote": ("go_remote.html", case_go_remote),
    "frames": ("frames.html", case_frames),
    "together": ("together.html", case_together),
    "queries": ("queries.html", case_queries),
    "close_by_page": ("close_by_page.html", case_close_by_page),
    "protocol": ("protocol.html", case_protocol),
}


class Context:
    pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--loader", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--fakebin", required=True, help="programs that stand in for xdg-open and xdg-email")
    parser.add_argument("--drag-source", help="the Linux tests' drag source, built for this machine")
    parser.add_argument("--window-tests", required=True, help="the folder of the window tests, whose X11 helper closes windows")
    parser.add_argument("--port", type=int, default=18765)
    parser.add_argument("--linux-exe", help="the Linux program, built for the same application address")
    parser.add_argument("--write-golden", action="store_true", help="record the Linux answers of the parity case")
    parser.add_argument("cases", nargs="+")
    args = parser.parse_args()
    ctx = Context()
    ctx.args = args
    ctx.work = os.path.abspath(args.work)
    os.makedirs(ctx.work, exist_ok=True)
    ctx.reports = Reports()
    ctx.state = {"root": "index.html"}
    folders = [os.path.abspath(args.pages), os.path.join(HERE, "..", "pages")]
    servers = [make_server(h, args.port, folders, ctx.reports, ctx.state) for h in (APP_HOST, REMOTE_HOST)]
    display_dir = os.path.join(ctx.work, "display")
    ctx.prefix = os.path.join(ctx.work, "prefix")
    subprocess.check_call([args.fixture, "start-display", display_dir])
    try:
        ctx.display = open(os.path.join(display_dir, "display")).read().strip()
        if not os.path.isfile(os.path.join(ctx.prefix, "system.reg")):
            subprocess.check_call([args.fixture, "make-prefix", ctx.prefix, "96"])
        browser_log = open(os.path.join(ctx.work, "browser.txt"), "a")
        ctx.relay_port = relay.listen(0, browser_log)
        failed = 0
        for name in args.cases:
            page, check = CASES[name]
            run = Run(ctx, name, page)
            failures = []
            try:
                check(ctx, run, failures)
            except AssertionError as e:
                failures.append(str(e))
            except Exception:
                failures.append(traceback.format_exc())
            finally:
                run.stop()
                relay.stop_browsers()
            if failures:
                failed += 1
                print("FAIL %s (output and call log in %s)" % (name, run.folder))
                for f in failures:
                    print("  " + f)
            else:
                print("ok   %s" % name)
        return 1 if failed else 0
    finally:
        for s in servers:
            s.shutdown()
        subprocess.call([args.fixture, "end-prefix", ctx.prefix])
        subprocess.call([args.fixture, "stop-display", display_dir])


if __name__ == "__main__":
    sys.exit(main())
