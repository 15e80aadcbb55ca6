#!/usr/bin/env python3
"""A long session with the soak app, and the memory it costs.

Serves the app (tests/soak/app/dist) and its streamed chat replies on
loopback, starts a client on a private Xvfb under openbox with a fresh
profile, and plays the session of a user: a chat message every 10 s with its
streamed reply, a shape drawn on the board every 10 s, a reload every 2
minutes, all through real keys and pointer (xdotool). Every 10 s it samples
the proportional set size (Pss of /proc/<pid>/smaps_rollup) of the client's
UI process and of its whole process tree, and reports the median
growth (Theil-Sen) after the warm-up and the tree after each reload against the tree
after the first load.

  soak.py --client qovra --program build/test/qovra-chat --port 18801 --minutes 30
  soak.py --client bare --program /path/to/bare_shell --minutes 30
  soak.py --client chromium --minutes 30

--max-growth and --max-reload-ratio turn the report into a check (exit 1).
"""

import argparse
import json
import os
import queue
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

HERE = Path(__file__).resolve().parent
MIB = 1024.0

REPLY = (
    "Here is what I found about **{topic}**:\n\n"
    "1. The first point, with a [link](https://example.invalid/{n}) and some `inline code`.\n"
    "2. A second point that runs a little longer so that the line wraps in the chat column.\n"
    "3. A third one.\n\n"
    "```python\n"
    "def answer_{n}(values):\n"
    "    total = sum(v * v for v in values)\n"
    "    return {{'n': {n}, 'total': total}}\n"
    "```\n\n"
    "> Quoted: reply number {n}.\n"
)


def tokens(text):
    return re.findall(r"\S+\s*|\s+", text)


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port, root):
        super().__init__(("127.0.0.1", port), Handler)
        self.root = root
        self.reports = queue.Queue()
        self.lock = threading.Lock()
        self.next_id = 0
        self.reload_next = False
        self.sessions = set()
        self.cookie_seen = 0


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, kind, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/me":
            return self.me()
        if path.startswith("/reply/"):
            return self.reply(path[len("/reply/"):])
        name = "index.html" if path == "/" else path.lstrip("/")
        file = (self.server.root / name).resolve()
        if self.server.root not in file.parents or not file.is_file():
            return self.send_body(404, b"not found", "text/plain")
        kind = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css"}.get(
            file.suffix, "application/octet-stream")
        cache = "no-cache" if file.suffix == ".html" else "max-age=3600"
        self.send_body(200, file.read_bytes(), kind, [("Cache-Control", cache)])

    def me(self):
        cookie = self.headers.get("Cookie", "")
        match = re.search(r"session=(\w+)", cookie)
        headers = []
        if match:
            session = match.group(1)
            self.server.cookie_seen += 1
        else:
            session = "%08x" % random.getrandbits(32)
            headers.append(("Set-Cookie", f"session={session}; Max-Age=86400; Path=/; HttpOnly"))
        self.server.sessions.add(session)
        body = json.dumps({"name": "user-" + session}).encode()
        self.send_body(200, body, "application/json", headers + [("Cache-Control", "no-store")])

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length)
        if self.path == "/report":
            self.server.reports.put(json.loads(data))
            return self.send_body(204, b"", "text/plain")
        if self.path == "/chat":
            with self.server.lock:
                self.server.next_id += 1
                number = self.server.next_id
            return self.send_body(200, json.dumps({"id": number}).encode(), "application/json")
        self.send_body(404, b"not found", "text/plain")

    def reply(self, number):
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Connection", "close")
        self.end_headers()
        text = REPLY.format(topic="message " + number, n=number)
        try:
            for token in tokens(text):
                self.wfile.write(("data: " + json.dumps(token) + "\n\n").encode())
                self.wfile.flush()
                time.sleep(0.03)
            with self.server.lock:
                reload, self.server.reload_next = self.server.reload_next, False
            self.wfile.write(("event: done\ndata: " + ("reload" if reload else "ok") + "\n\n").encode())
            self.wfile.flush()
        except OSError:
            pass
        self.close_connection = True


# ---- processes and memory ----

def proc_stat(pid):
    try:
        raw = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    comm = raw[raw.index("(") + 1:raw.rindex(")")]
    fields = raw[raw.rindex(")") + 2:].split()
    return comm, int(fields[1]), int(fields[3])  # comm, ppid, session


def memory_kib(pid):
    """Pss and Uss (private pages) of a process, or None once it is gone."""
    values = {}
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            name, _, rest = line.partition(":")
            if name in ("Pss", "Private_Clean", "Private_Dirty"):
                values[name] = int(rest.split()[0])
    except OSError:
        return None
    if "Pss" not in values:
        return None
    return values["Pss"], values.get("Private_Clean", 0) + values.get("Private_Dirty", 0)


def tree(root, session):
    """The client's processes: its descendants and whatever else runs in its
    session (chromium's helpers may leave the parent chain)."""
    table = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            stat = proc_stat(int(entry))
            if stat:
                table[int(entry)] = stat
    members = {root} if root in table else set()
    changed = True
    while changed:
        changed = False
        for pid, (_, ppid, sid) in table.items():
            if pid not in members and (ppid in members or sid == session):
                members.add(pid)
                changed = True
    return {pid: table[pid][0] for pid in members}


class Sampler:
    """Samples are taken at the quiet moment before each tick's input, when
    the last reply has ended some seconds ago: the engine's short-lived
    buffers (a frame in flight, a stream's) are gone by then."""

    def __init__(self, pid, start, live):
        self.pid, self.start_time = pid, start
        self.samples = []
        self.live = live

    def sample(self, label=None):
        procs = tree(self.pid, self.pid)
        per, uss = {}, 0
        for pid, comm in procs.items():
            value = memory_kib(pid)
            if value is not None:
                per[f"{comm}:{pid}"] = value[0]
                uss += value[1]
        ui = (memory_kib(self.pid) or (0, 0))[0]
        # Uss does not move when another program maps the same libraries.
        record = {"t": time.monotonic() - self.start_time, "ui": ui, "tree": sum(per.values()), "tree_uss": uss,
                  "procs": per}
        if label:
            record["label"] = label
        self.samples.append(record)
        # Readable while the session runs: a long one can be watched.
        self.live.write(json.dumps(record) + "\n")
        self.live.flush()
        return record


def slope(points):
    """Growth of (minutes, MiB) points, MiB per minute: the median of the
    slopes between every two samples (Theil-Sen). A leak lifts every sample
    after it; a sample or two taken while the kernel reclaimed the tree's
    pages from under another program's load would tilt a least-squares line
    and barely move the median."""
    slopes = sorted((b[1] - a[1]) / (b[0] - a[0]) for i, a in enumerate(points) for b in points[i + 1:]
                    if b[0] > a[0])
    if not slopes:
        return float("nan")
    middle = len(slopes) // 2
    return slopes[middle] if len(slopes) % 2 else (slopes[middle - 1] + slopes[middle]) / 2


# ---- the display and the client ----

def start_display(env, window_manager=True):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_fd)
    env["DISPLAY"] = ":" + number.decode().strip()
    if not window_manager:
        return [xvfb]
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return [wm, xvfb]


def xdotool(env, *args, check=True):
    return subprocess.run(["xdotool", *map(str, args)], env=env, check=check, capture_output=True, text=True).stdout


def client_command(args, url, profile):
    if args.client == "qovra":
        return [args.program]
    if args.client == "bare":
        return [args.program, url, "show"]
    return [args.program or "chromium", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            f"--user-data-dir={profile}/chromium", "--window-size=1280,800", f"--app={url}"]


class Session:
    def __init__(self, args, server, env, client):
        self.args, self.server, self.env, self.client = args, server, env, client
        self.window = None
        self.ready_loads = 0
        self.errors = []
        self.seen = {}
        self.lost_input = []

    def wait_report(self, kind, timeout):
        """The next report of `kind`; the others in between are dropped,
        except that a 'ready' is counted."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or self.client.poll() is not None:
                return None
            try:
                report = self.server.reports.get(timeout=min(left, 1.0))
            except queue.Empty:
                continue
            if report["kind"] == "ready":
                self.ready_loads += 1
            self.seen[report["kind"]] = self.seen.get(report["kind"], 0) + 1
            if report["kind"] == "reply-error":
                self.errors.append(f"a reply stream failed: {report['data']}")
            if report["kind"] == kind:
                return report["data"]

    def find_window(self):
        active = xdotool(self.env, "getactivewindow", check=False).strip()
        if not active:
            raise RuntimeError("no active window")
        self.window = active
        geometry = dict(line.split("=") for line in
                        xdotool(self.env, "getwindowgeometry", "--shell", active).split())
        self.x, self.y = int(geometry["X"]), int(geometry["Y"])
        self.width, self.height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])

    def message(self, number):
        # The message box sits at the bottom of the right half.
        xdotool(self.env, "mousemove", self.x + self.width * 3 // 4, self.y + self.height - 28, "click", 1)
        xdotool(self.env, "type", "--delay", 15, f"Question {number}: how does *this* work?")
        xdotool(self.env, "key", "Return")

    def shape(self, rng):
        left, top = self.x + 20, self.y + 40
        right, bottom = self.x + self.width // 2 - 20, self.y + self.height - 20
        x0, y0 = rng.randint(left, right - 120), rng.randint(top, bottom - 120)
        xdotool(self.env, "mousemove", x0, y0, "mousedown", 1)
        for step in range(1, 9):
            xdotool(self.env, "mousemove", x0 + step * 12, y0 + step * (6 + step))
            time.sleep(0.02)
        xdotool(self.env, "mouseup", 1)

    def reload(self):
        if self.args.client == "bare":
            return  # the next reply asks the page to reload itself
        xdotool(self.env, "key", "F5")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--client", choices=["qovra", "bare", "chromium"], default="qovra")
    parser.add_argument("--program", help="the client's executable")
    parser.add_argument("--port", type=int, default=0,
                        help="the server's port: the one compiled into QovraChat; any free one for the others")
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--warmup", type=float, default=5, help="minutes left out of the growth")
    parser.add_argument("--tick", type=float, default=10, help="seconds between messages (and shapes)")
    parser.add_argument("--reload-every", type=float, default=120, help="seconds between reloads")
    parser.add_argument("--settle", type=float, default=3, help="seconds after a load before its sample")
    parser.add_argument("--out", type=Path, help="folder for samples.jsonl, summary.txt and the client log")
    parser.add_argument("--max-growth", type=float, help="fail above this tree growth, MiB/min")
    parser.add_argument("--max-reload-ratio", type=float, help="fail above this tree after a reload / the baseline")
    parser.add_argument("--reload-baseline", choices=["first-load", "first-reload"], default="first-load",
                        help="what --max-reload-ratio compares with: the engine warms up between the two")
    parser.add_argument("--keep-smaps", action="store_true", help="save each process's smaps at first load and at the end")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the client")
    args = parser.parse_args()

    dist = HERE / "app" / "dist"
    if not (dist / "main.js").is_file():
        sys.exit(f"soak: {dist} has no bundle; run `npm ci && npm run build` in {dist.parent}")
    if args.client in ("qovra", "bare") and not args.program:
        sys.exit("soak: --program is needed for this client")

    scratch = Path(tempfile.mkdtemp(prefix="qovra-soak-"))
    out = args.out or scratch / "out"
    out.mkdir(parents=True, exist_ok=True)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "NO_AT_BRIDGE": "1",
           "GDK_BACKEND": "x11"}
    for name in ("home", "config", "data", "cache", "runtime"):
        (scratch / name).mkdir(mode=0o700)
    env.update(HOME=str(scratch / "home"), XDG_CONFIG_HOME=str(scratch / "config"),
               XDG_DATA_HOME=str(scratch / "data"), XDG_CACHE_HOME=str(scratch / "cache"),
               XDG_RUNTIME_DIR=str(scratch / "runtime"))
    helpers = start_display(env)
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    helpers.insert(0, bus)
    server = Server(args.port, dist.resolve())
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"

    client_env = dict(env)
    # A test build of QovraChat serves the address it is given, whatever port
    # the server got; another build ignores it.
    client_env["QOVRA_TEST_APP_ADDRESS"] = url
    client_env.update(item.split("=", 1) for item in args.env)
    log = open(out / "client.log", "w")
    started = time.monotonic()
    client = subprocess.Popen(client_command(args, url, scratch), env=client_env, stdout=log, stderr=subprocess.STDOUT,
                              start_new_session=True)
    sampler = Sampler(client.pid, started, open(out / "samples.jsonl", "w"))
    session = Session(args, server, env, client)
    problems = []
    reload_samples = []
    lost_input = session.lost_input
    first = None
    number = 0
    try:
        ready = session.wait_report("ready", 120)
        if ready is None:
            raise RuntimeError("the app never reported ready")
        time.sleep(args.settle)
        session.find_window()
        first = sampler.sample("first-load")
        if args.keep_smaps:
            save_smaps(out / "smaps-first", client.pid)
        rng = random.Random(17)
        end = started + args.minutes * 60
        next_tick = time.monotonic()
        next_reload = started + args.reload_every
        while time.monotonic() < end:
            sampler.sample()
            number += 1
            reload_now = time.monotonic() >= next_reload
            if reload_now and args.client == "bare":
                server.reload_next = True
            loads_before = session.ready_loads
            sent_before = session.seen.get("sent", 0)
            session.message(number)
            session.shape(rng)
            replied = session.wait_report("reply", 30) is not None
            if not replied:
                at = f"message {number} at {(time.monotonic() - started) / 60:.1f} min"
                if session.seen.get("sent", 0) == sent_before:
                    lost_input.append(at)  # the keys went astray; the session goes on
                else:
                    problems.append(f"no reply to {at}")
                # The bare client reloads through a reply: the next one.
                reload_now = reload_now and args.client != "bare"
            if reload_now:
                next_reload += args.reload_every
                session.reload()
                while session.ready_loads == loads_before:
                    if session.wait_report("ready", 60) is None:
                        raise RuntimeError("the page did not come back after a reload")
                time.sleep(args.settle)
                reload_samples.append(sampler.sample("reload"))
            next_tick += args.tick
            if client.poll() is not None:
                raise RuntimeError(f"the client ended with {client.returncode}")
            time.sleep(max(0.0, next_tick - time.monotonic()))
        if args.keep_smaps:
            save_smaps(out / "smaps-end", client.pid)
    except RuntimeError as error:
        problems.append(str(error))
    finally:
        stop(client)
        for helper in helpers:
            stop(helper)
        server.shutdown()

    problems += session.errors
    if len(lost_input) > max(2, number // 10):
        problems.append(f"the page did not get {len(lost_input)} of {number} messages: {', '.join(lost_input)}")
    summary = summarise(args, sampler.samples, first, reload_samples, server, session)
    if args.max_growth is not None and not summary["tree_growth_mib_per_min"] <= args.max_growth:
        problems.append(f"tree growth {summary['tree_growth_mib_per_min']:.2f} MiB/min is over {args.max_growth}")
    ratio = summary["worst_reload_ratio" if args.reload_baseline == "first-load" else "worst_ratio_to_first_reload"]
    if args.max_reload_ratio is not None and ratio > args.max_reload_ratio:
        problems.append(f"tree after a reload is {ratio:.3f}x the {args.reload_baseline.replace('-', ' ')}, "
                        f"over {args.max_reload_ratio}")
    if len(server.sessions) > 1:
        problems.append(f"the sign-in was lost: {len(server.sessions)} sessions")
    text = "".join(f"{name}: {value}\n" for name, value in summary.items())
    text += "".join(f"fail: {problem}\n" for problem in problems)
    (out / "summary.txt").write_text(text)
    print(text, end="")
    print(f"soak: samples, summary and client log in {out}")
    if args.out is None:
        shutil.rmtree(scratch / "home", ignore_errors=True)
    return 1 if problems else 0


def summarise(args, samples, first, reloads, server, session):
    after = [(s["t"] / 60, s["tree"] / MIB) for s in samples if s["t"] >= args.warmup * 60 and "label" not in s]
    after_uss = [(s["t"] / 60, s["tree_uss"] / MIB) for s in samples if s["t"] >= args.warmup * 60 and "label" not in s]
    after_ui = [(s["t"] / 60, s["ui"] / MIB) for s in samples if s["t"] >= args.warmup * 60 and "label" not in s]
    summary = {
        "client": args.client,
        "minutes": round(samples[-1]["t"] / 60, 1) if samples else 0,
        "samples": len(samples),
        "tree_growth_mib_per_min": round(slope(after), 2),
        "tree_uss_growth_mib_per_min": round(slope(after_uss), 2),
        "ui_growth_mib_per_min": round(slope(after_ui), 2),
        "first_load_tree_mib": round(first["tree"] / MIB, 1) if first else None,
        "first_load_ui_mib": round(first["ui"] / MIB, 1) if first else None,
        "last_tree_mib": round(samples[-1]["tree"] / MIB, 1) if samples else None,
        "reload_tree_mib": [round(s["tree"] / MIB, 1) for s in reloads],
        "worst_reload_ratio": round(max((s["tree"] / first["tree"] for s in reloads), default=0.0), 3) if first else 0,
        "worst_ratio_to_first_reload": round(max((s["tree"] / reloads[0]["tree"] for s in reloads[1:]), default=0.0), 3),
        "sessions_seen": len(server.sessions),
        "reports": session.seen,
        "messages_not_typed": len(session.lost_input),
        "warmup_minutes": args.warmup,
    }
    return summary


def save_smaps(folder, root):
    folder.mkdir(parents=True, exist_ok=True)
    for pid, comm in tree(root, root).items():
        try:
            shutil.copyfile(f"/proc/{pid}/smaps", folder / f"{comm}-{pid}.smaps")
        except OSError:
            pass


def stop(process):
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM) if process.pid == os.getpgid(process.pid) else process.terminate()
    except OSError:
        process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


if __name__ == "__main__":
    sys.exit(main())
