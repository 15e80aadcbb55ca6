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
    # The local protocol's origin: WebView2 serves custom schemes from
    # https://<scheme>.<host> through the resource filter.
    "local_origin": "https://host.localhost",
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


def make_server(host, port, pages, reports, state):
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
            path = os.path.normpath(os.path.join(pages, name))
            if not path.startswith(os.path.normpath(pages)) or not os.path.isfile(path):
                self.send_response(404)
                self.end_headers()
                return
            data = open(path, "rb").read()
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
        env.update(WINEPREFIX=ctx.prefix, WINEDEBUG="-all", DISPLAY=ctx.display,
                   QOVRA_WV2_RELAY_PORT=str(ctx.relay_port), QOVRA_WV2_LOG=self.log)
        self.output = open(os.path.join(self.folder, "output.txt"), "wb")
        self.process = subprocess.Popen(["wine", self.exe], env=env, stdout=self.output, stderr=subprocess.STDOUT,
                                        cwd=self.folder)

    def lines(self):
        try:
            return [json.loads(l) for l in open(self.log, encoding="utf-8")]
        except OSError:
            return []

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
    expect_equal(failures, "title", r.get("title"), {"ok": "QovraChat"})
    expect_equal(failures, "setTitle", r.get("setTitle"), {"err": refusal("window > setTitle")})
    expect_equal(failures, "shellExecute", r.get("shellExecute"), {"err": refusal("shell > execute or shell > sidecar")})
    expect_equal(failures, "fs", r.get("fs"),
                 {"err": "The `Fs` module is not enabled. You must enable one of its APIs in the allowlist."})
    expect_equal(failures, "event", r.get("event"), {"event": "ping", "windowLabel": "main", "payload": {"n": 1}})


CASES = {
    "bridge": ("bridge.html", case_bridge),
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
    parser.add_argument("--port", type=int, default=18765)
    parser.add_argument("cases", nargs="+")
    args = parser.parse_args()
    ctx = Context()
    ctx.args = args
    ctx.work = os.path.abspath(args.work)
    os.makedirs(ctx.work, exist_ok=True)
    ctx.reports = Reports()
    ctx.state = {"root": "index.html"}
    servers = [make_server(h, args.port, os.path.abspath(args.pages), ctx.reports, ctx.state) for h in (APP_HOST, REMOTE_HOST)]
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
