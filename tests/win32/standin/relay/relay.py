#!/usr/bin/env python3
"""The Linux side of the WebView2 stand-in.

Listens on one loopback port. Each connection is one environment of the
stand-in DLL: its first message (up to a NUL byte) says how to start the
browser; the relay starts headless Chromium with the DevTools protocol on a
pipe and then copies bytes both ways (both sides frame each message with a
NUL byte, so nothing is parsed). When the connection ends the browser is
closed as the runtime closes it, through the protocol's Browser.close, so
that it writes its profile (cookies among it) before it exits; a browser on
the same profile starts only once the last one has ended. SIGTERM closes
every browser so, and ends the relay.

  relay.py [--serve DIR] [--port N] [--devtools] -- command [args...]
      runs the command with QOVRA_WV2_RELAY_PORT (and, with --serve, a static
      HTTP server for DIR on QOVRA_WV2_PAGES_PORT) and exits with its code.
  relay.py --port N
      serves until killed.

With --devtools each browser also serves its DevTools on a loopback port
the system picks, named in DevToolsActivePort in its profile folder, for a
test to read what the page shows.
"""
import argparse
import functools
import http.server
import json
import os
import shlex
import signal
import socket
import subprocess
import sys
import tempfile
import threading

BROWSERS = set()
BROWSERS_LOCK = threading.Lock()
# One lock per profile folder: Chromium refuses a profile another browser
# still holds.
PROFILES = {}
# Beyond any id the DLL uses: the answer goes nowhere.
CLOSE = json.dumps({"id": 2**31 - 1, "method": "Browser.close"}).encode() + b"\0"
CLOSE_WAIT = 20

QUIET_FLAGS = [
    # Without these headless Chromium keeps trying hosts it cannot reach.
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--disable-quic",
    "--no-default-browser-check",
]


def chromium_command(hello, devtools):
    cmd = [os.environ.get("QOVRA_WV2_CHROMIUM", "chromium"), "--headless", "--remote-debugging-pipe"]
    if devtools:
        cmd.append("--remote-debugging-port=0")
    if os.geteuid() == 0:
        cmd.append("--no-sandbox")
    cmd += QUIET_FLAGS
    folder = hello.get("userDataFolder")
    if folder:
        cmd.append("--user-data-dir=" + os.path.join(folder, "EBWebView"))
    if hello.get("language"):
        cmd.append("--lang=" + hello["language"])
    cmd += shlex.split(hello.get("arguments") or "")
    cmd.append("about:blank")
    return cmd


# Chromium keeps its crash reports below the default profile's folder in
# the home, whatever profile it is given: the relay's browsers get folders
# of their own instead, gone when the relay ends.
SCRATCH = tempfile.TemporaryDirectory(prefix="qovra-relay-")


def browser_environment():
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = os.path.join(SCRATCH.name, "config")
    env["XDG_CACHE_HOME"] = os.path.join(SCRATCH.name, "cache")
    return env


def pump(read, write, done):
    try:
        while True:
            chunk = read(65536)
            if not chunk:
                break
            write(chunk)
    except OSError:
        pass
    done.set()


def serve_connection(conn, log, devtools):
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    hello = b""
    while b"\0" not in hello:
        chunk = conn.recv(4096)
        if not chunk:
            conn.close()
            return
        hello += chunk
    first, rest = hello.split(b"\0", 1)
    try:
        setup = json.loads(first)
    except ValueError:
        conn.close()
        return
    to_browser_r, to_browser_w = os.pipe()
    from_browser_r, from_browser_w = os.pipe()

    def child_fds():
        # The browser reads commands on fd 3 and writes answers on fd 4.
        a, b = os.dup(to_browser_r), os.dup(from_browser_w)
        os.dup2(a, 3)
        os.dup2(b, 4)

    cmd = chromium_command(setup, devtools)
    if log:
        print("relay: " + " ".join(cmd), file=log, flush=True)
    with BROWSERS_LOCK:
        profile = PROFILES.setdefault(setup.get("userDataFolder") or "", threading.Lock())
    profile.acquire()
    try:
        browser = subprocess.Popen(cmd, preexec_fn=child_fds, pass_fds=(3, 4), start_new_session=True,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=log or subprocess.DEVNULL, env=browser_environment())
    except OSError:
        profile.release()
        raise
    to_browser = os.fdopen(to_browser_w, "wb", buffering=0)
    browser.to_browser = to_browser
    browser.closing = threading.Lock()
    with BROWSERS_LOCK:
        BROWSERS.add(browser)
    os.close(to_browser_r)
    os.close(from_browser_w)
    from_browser = os.fdopen(from_browser_r, "rb", buffering=0)
    if rest:
        to_browser.write(rest)
    done = threading.Event()
    threading.Thread(target=pump, args=(conn.recv, to_browser.write, done), daemon=True).start()
    threading.Thread(target=pump, args=(from_browser.read, conn.sendall, done), daemon=True).start()
    done.wait()
    close_browser(browser)
    for f in (to_browser, from_browser):
        try:
            f.close()
        except OSError:
            pass
    with BROWSERS_LOCK:
        BROWSERS.discard(browser)
    profile.release()
    conn.close()


def close_browser(browser):
    """Browser.close, as the runtime ends its browser; a kill only for one
    that does not end in time. The DLL's own messages are whole: the pump
    that copied them has stopped."""
    with browser.closing:
        if browser.poll() is not None:
            return
        try:
            browser.to_browser.write(CLOSE)
        except (OSError, ValueError):
            pass
        try:
            browser.wait(timeout=CLOSE_WAIT)
        except subprocess.TimeoutExpired:
            pass
        # Whatever the browser left running of its own.
        try:
            os.killpg(browser.pid, signal.SIGKILL)
        except OSError:
            pass
        browser.wait()


def stop_browsers():
    with BROWSERS_LOCK:
        browsers = list(BROWSERS)
    for browser in browsers:
        close_browser(browser)


def listen(port, log, devtools):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(8)

    def accept():
        while True:
            conn, _ = server.accept()
            threading.Thread(target=serve_connection, args=(conn, log, devtools), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return server.getsockname()[1]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


def serve_pages(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd.server_address[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--serve")
    parser.add_argument("--log", help="a file for the browser's own output")
    parser.add_argument("--devtools", action="store_true", help="each browser's DevTools on a loopback port too")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    log = open(args.log, "a") if args.log else None

    def ended(*_):
        stop_browsers()
        os._exit(0)

    signal.signal(signal.SIGTERM, ended)
    port = listen(args.port, log, args.devtools)
    env = dict(os.environ, QOVRA_WV2_RELAY_PORT=str(port))
    if args.serve:
        env["QOVRA_WV2_PAGES_PORT"] = str(serve_pages(args.serve))
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        print("relay: listening on 127.0.0.1:%d" % port, flush=True)
        while True:
            signal.pause()
    code = subprocess.call(command, env=env)
    stop_browsers()
    sys.exit(code)


if __name__ == "__main__":
    main()
