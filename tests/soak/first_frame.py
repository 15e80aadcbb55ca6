#!/usr/bin/env python3
"""How long a client's window lags behind its page at start-up.

A page that paints itself red, then green once it has its sign-in answer,
and reports that moment; the screen is read every 10 ms at the middle of
the window. Each client starts with a fresh profile, then again with the
profile its first start left (the same HOME and caches).

  first_frame.py --client qovra --program build/test/qovra-chat --port 18801
  first_frame.py --client bare --program /path/to/bare_shell
"""

import argparse
import ctypes
import json
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import soak  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>First frame</title></head>
<body style="margin:0;height:100vh;background:#ff0000"><canvas id="c" style="display:block"></canvas><script>
fetch('/me').then((r) => r.json()).then(() => {
  if (CANVAS) {
    // As a drawing app's first paint: a 2D canvas over the whole page.
    const canvas = document.getElementById('c');
    canvas.width = innerWidth;
    canvas.height = innerHeight;
    const context = canvas.getContext('2d');
    context.fillStyle = '#00ff00';
    context.fillRect(0, 0, canvas.width, canvas.height);
  } else {
    document.body.style.background = '#00ff00';
  }
  requestAnimationFrame(() => requestAnimationFrame(() => fetch('/report', { method: 'POST',
    body: JSON.stringify({ kind: 'ready', data: { epoch_ms: performance.timeOrigin + performance.now() } }) })));
});
</script></body></html>
"""

class Screen:
    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.libc = ctypes.CDLL("libc.so.6")
        self.libc.free.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        self.root = self.x.XDefaultRootWindow(self.display)

    def region(self, px, py, width, height):
        """The bytes of an area of the screen, 32 bits a pixel."""
        image = self.x.XGetImage(self.display, self.root, px, py, width, height, 0xFFFFFFFF, 2)
        if not image:
            return None
        data_pointer = ctypes.c_void_p.from_address(image + 16).value
        pixels = ctypes.string_at(data_pointer, width * height * 4)
        self.libc.free(ctypes.c_void_p(data_pointer))
        self.libc.free(ctypes.c_void_p(image))
        return pixels

    def pixel(self, px, py):
        image = self.x.XGetImage(self.display, self.root, px, py, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        # XImage: int width, height, xoffset, format; char *data; a 24-bit
        # visual keeps a pixel in 32 bits, blue first.
        data_pointer = ctypes.c_void_p.from_address(image + 16).value
        data = ctypes.cast(data_pointer, ctypes.POINTER(ctypes.c_ubyte))
        blue, green, red = data[0], data[1], data[2]
        self.libc.free(ctypes.c_void_p(data_pointer))
        self.libc.free(ctypes.c_void_p(image))
        return red, green, blue


def run_once(args, scratch, env, server):
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    started_wall = time.time()
    started = time.monotonic()
    client = subprocess.Popen(soak.client_command(args, url, scratch), env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
    screen = Screen(env["DISPLAY"])
    seen = {}
    ready_epoch = None
    changes = []
    last = None
    origin = None
    try:
        while time.monotonic() - started < 60:
            now = time.monotonic() - started
            if args.app and origin is None:
                geometry = soak.xdotool(env, "getactivewindow", "getwindowgeometry", "--shell", check=False)
                fields = dict(line.split("=") for line in geometry.split() if "=" in line)
                if int(fields.get("WIDTH", "0")) >= 1200:
                    origin = int(fields["X"]), int(fields["Y"])
            if args.app and origin is not None:
                # The app's header line, right half: "signing in" until the
                # page is ready, then the user's name.
                area = screen.region(origin[0] + 660, origin[1], 600, 40)
                if area != last:
                    changes.append(now)
                    last = area
            else:
                colour = screen.pixel(640, 400)
                if colour:
                    if colour[0] > 200 and colour[1] < 60 and "red" not in seen:
                        seen["red"] = now
                    if colour[1] > 200 and colour[0] < 60 and "green" not in seen:
                        seen["green"] = now
            while not server.reports.empty():
                report = server.reports.get()
                if report["kind"] == "ready":
                    ready_epoch = report["data"]["epoch_ms"] / 1000 - started_wall
            if ready_epoch is not None and (("green" in seen and not args.app) or now > ready_epoch + 8):
                break
            time.sleep(0.01)
    finally:
        soak.stop(client)
    if args.app:
        shown = max((t for t in changes if ready_epoch is not None and t <= ready_epoch + 8), default=None)
        return {"ready_s": ready_epoch, "last_change_s": shown, "changes": len(changes),
                "lag_s": None if ready_epoch is None or shown is None else round(shown - ready_epoch, 3)}
    return {"first_red_s": seen.get("red"), "ready_s": ready_epoch, "green_s": seen.get("green"),
            "lag_s": None if ready_epoch is None or "green" not in seen else round(seen["green"] - ready_epoch, 3)}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--client", choices=["qovra", "bare", "chromium"], default="qovra")
    parser.add_argument("--program")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--runs", type=int, default=2, help="starts on the same profile; the first is fresh")
    parser.add_argument("--no-wm", action="store_true", help="a bare X server, no window manager")
    parser.add_argument("--app", action="store_true", help="the soak app instead of the colour page")
    parser.add_argument("--canvas", action="store_true", help="the page paints on a 2D canvas, not its background")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the client")
    args = parser.parse_args()

    scratch = Path(tempfile.mkdtemp(prefix="qovra-first-frame-"))
    site = scratch / "site"
    site.mkdir()
    (site / "index.html").write_text(PAGE.replace("CANVAS", "true" if args.canvas else "false"))
    if args.app:
        site = soak.HERE / "app" / "dist"
    env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"}
    for name in ("home", "config", "data", "cache", "runtime"):
        (scratch / name).mkdir(mode=0o700)
    env.update(HOME=str(scratch / "home"), XDG_CONFIG_HOME=str(scratch / "config"),
               XDG_DATA_HOME=str(scratch / "data"), XDG_CACHE_HOME=str(scratch / "cache"),
               XDG_RUNTIME_DIR=str(scratch / "runtime"))
    helpers = soak.start_display(env, window_manager=not args.no_wm)
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    helpers.insert(0, bus)
    env.update(item.split("=", 1) for item in args.env)
    server = soak.Server(args.port, site.resolve())
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        for number in range(args.runs):
            result = run_once(args, scratch, env, server)
            result["profile"] = "fresh" if number == 0 else "used"
            print(json.dumps(result), flush=True)
            time.sleep(1)
    finally:
        for helper in helpers:
            soak.stop(helper)
        server.shutdown()


if __name__ == "__main__":
    main()
