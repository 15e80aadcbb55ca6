#!/usr/bin/env python3
"""Reads what the stand-in's Chromium shows, as its DevTools see it.

  page.py PORT_FILE problem-page SECONDS
      waits until a page shows the problem page and prints one line
      "PAGE <json>": its button's middle in the view's pixels, the colours
      it is drawn in and its words; "NONE" when none shows in time.
  page.py PORT_FILE accessible ROLE NAME SECONDS
      waits until a page's accessibility tree has an object of ROLE (as a
      screen reader names it) and NAME, and prints "NODE <json>" with its
      role, name and description; "NONE" when none comes in time.

PORT_FILE is the DevToolsActivePort file the browser writes into its
profile; it is read again on each try, so a browser started anew is found.
"""
import json
import sys
import time
import urllib.request

import websocket

# The roles of the desktop's accessibility bus as the engine's tree names them.
ROLES = {"push button": "button", "text": "textbox", "panel": "group"}

PROBLEM_PAGE = r"""(() => {
  const button = document.getElementById('retry');
  const reason = document.getElementById('reason');
  if (!button || !reason || document.visibilityState !== 'visible') return null;
  const box = button.getBoundingClientRect();
  const scale = window.devicePixelRatio;
  const inside = box.width > 0 && box.height > 0 && box.left >= 0 && box.top >= 0 &&
                 box.right <= innerWidth && box.bottom <= innerHeight;
  if (!inside) return null;
  const next = document.getElementById('next');
  return {
    button: {x: Math.round((box.left + box.width / 2) * scale), y: Math.round((box.top + box.height / 2) * scale)},
    buttonColour: getComputedStyle(button).backgroundColor,
    pageColour: getComputedStyle(document.body).backgroundColor,
    lang: document.documentElement.lang,
    reason: reason.textContent,
    buttonText: button.textContent,
    next: next.textContent,
    seconds: next.dataset.seconds,
    countdown: next.dataset.texts ? JSON.parse(next.dataset.texts) : [],
    address: button.dataset.address,
  };
})()"""


class Page:
    def __init__(self, url):
        self.socket = websocket.create_connection(url, timeout=10, suppress_origin=True)
        self.next_id = 0

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                return message.get("result", {})

    def close(self):
        self.socket.close()


def pages(port_file):
    with open(port_file) as f:
        port = f.readline().strip()
    with urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port, timeout=10) as answer:
        targets = json.load(answer)
    return [t["webSocketDebuggerUrl"] for t in targets if t.get("type") == "page" and "webSocketDebuggerUrl" in t]


def problem_page(page):
    value = page.call("Runtime.evaluate", expression=PROBLEM_PAGE, returnByValue=True)
    return value.get("result", {}).get("value")


def accessible(role, name):
    wanted = ROLES.get(role, role)

    def look(page):
        for node in page.call("Accessibility.getFullAXTree").get("nodes", []):
            if node.get("ignored"):
                continue
            seen = {key: node.get(key, {}).get("value", "") for key in ("role", "name", "description")}
            if seen["role"] == wanted and seen["name"] == name:
                return seen
        return None

    return look


def main():
    port_file, what = sys.argv[1], sys.argv[2]
    if what == "problem-page":
        look, label, seconds = problem_page, "PAGE", float(sys.argv[3])
    elif what == "accessible":
        look, label, seconds = accessible(sys.argv[3], sys.argv[4]), "NODE", float(sys.argv[5])
    else:
        sys.exit("unknown question: " + what)
    deadline = time.monotonic() + seconds
    while True:
        try:
            for url in pages(port_file):
                page = Page(url)
                try:
                    found = look(page)
                finally:
                    page.close()
                if found:
                    print(label, json.dumps(found), flush=True)
                    return
        except (OSError, ValueError, websocket.WebSocketException):
            pass  # no browser yet, or one that is going: the next try
        if time.monotonic() >= deadline:
            print("NONE", flush=True)
            return
        time.sleep(0.1)  # another process's page: nothing to wait on but a look


if __name__ == "__main__":
    main()
