#!/usr/bin/python3
"""Reads a program's accessibility tree from the desktop's accessibility bus,
as a screen reader sees it, and prints it as one line of JSON.

  tree.py PID [--showing ROLE=NAME]... [--hidden ROLE=NAME]... [--focused ROLE=NAME]
          [--described ROLE=NAME TEXT]... [--timeout SECONDS]

Waits until every condition holds (an object of that role and name is on
screen, is not, has the keys (one of those given), has that description),
then prints {"ok": true, "tree": ..., "focused":
...} and a line "END"; when they do not hold in time it prints the same
with "ok": false.
Exits 2 when the program never shows up on the bus.
"""

import argparse
import json
import sys
import time

import pyatspi

# The page's own content is the engine's; a few levels of it say where the
# keys are without walking a whole document.
MAX_DEPTH = 14


def pair(text):
    role, _, name = text.partition("=")
    return role, name


def states(obj):
    state = obj.getState()
    names = {"showing": pyatspi.STATE_SHOWING, "focused": pyatspi.STATE_FOCUSED,
             "focusable": pyatspi.STATE_FOCUSABLE, "active": pyatspi.STATE_ACTIVE}
    return sorted(name for name, value in names.items() if state.contains(value))


def node(obj, depth=0):
    try:
        out = {"role": obj.getRoleName(), "name": obj.name or "", "description": obj.description or "",
               "states": states(obj)}
        if depth < MAX_DEPTH:
            out["children"] = [node(obj.getChildAtIndex(i), depth + 1) for i in range(obj.childCount)]
        return out
    except Exception as error:  # an object that went away while being read
        return {"role": "gone", "name": str(error), "description": "", "states": []}


def walk(tree):
    yield tree
    for child in tree.get("children", []):
        yield from walk(child)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def holds(tree, args):
    objects = list(walk(tree))
    def find(role, name, state):
        return any(o["role"] == role and o["name"] == name and state in o["states"] for o in objects)
    def described(control, text):
        role, name = pair(control)
        return any(o["role"] == role and o["name"] == name and o["description"] == text for o in objects)
    return (all(find(r, n, "showing") for r, n in args.showing)
            and not any(find(r, n, "showing") for r, n in args.hidden)
            and (not args.focused or any(find(r, n, "focused") for r, n in args.focused))
            and all(described(c, t) for c, t in args.described))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pid", type=int)
    parser.add_argument("--showing", type=pair, action="append", default=[])
    parser.add_argument("--hidden", type=pair, action="append", default=[])
    parser.add_argument("--focused", type=pair, action="append", default=[])
    parser.add_argument("--described", nargs=2, action="append", default=[])
    parser.add_argument("--timeout", type=float, default=20)
    args = parser.parse_args()

    deadline = time.monotonic() + args.timeout
    app = application(args.pid)
    while app is None and time.monotonic() < deadline:
        time.sleep(0.1)
        app = application(args.pid)
    if app is None:
        print("the program never joined the accessibility bus", file=sys.stderr)
        return 2
    while True:
        tree = node(app)
        ok = holds(tree, args)
        # The tree has no event for "all of these now hold"; read it again.
        if ok or time.monotonic() >= deadline:
            break
        time.sleep(0.1)
    focused = [{"role": o["role"], "name": o["name"]} for o in walk(tree) if "focused" in o["states"]]
    print("TREE " + json.dumps({"ok": ok, "tree": tree, "focused": focused}))
    print("END", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
