// Helpers of the test pages: calls over the bridge and reports back to the
// test through the page's own origin.
window.e2e = {
  report(kind, data) {
    return fetch('/report', { method: 'POST', body: JSON.stringify({ kind, data: data === undefined ? null : data }) });
  },
  module(name, message) {
    return window.__HOST_INVOKE__('host', { __hostModule: name, message });
  },
  // {ok: value} or {err: the rejection}.
  async settle(promise) {
    try {
      return { ok: await promise };
    } catch (e) {
      return { err: e instanceof Error ? String(e) : e };
    }
  },
  query(type, label) {
    const data = { cmd: { type } };
    if (label !== undefined) data.label = label;
    return e2e.module('Window', { cmd: 'manage', data });
  },
  // The texts of every console.error from now on, in order.
  captureErrors() {
    const errors = [];
    const consoleError = console.error.bind(console);
    console.error = (...args) => { errors.push(String(args[0])); consoleError(...args); };
    return errors;
  },
  // A raw call's two callback ids; `done` settles with {ok} or {err} and
  // `settled` says whether either came.
  pending() {
    const call = { settled: false };
    call.done = new Promise((resolve) => {
      call.callback = window.__HOST__.transformCallback((v) => { call.settled = true; resolve({ ok: v }); }, true);
      call.error = window.__HOST__.transformCallback((e) => { call.settled = true; resolve({ err: e }); }, true);
    });
    return call;
  },
  listen(event, handler, windowLabel = null) {
    return e2e.module('Event', { cmd: 'listen', event, windowLabel, handler: window.__HOST__.transformCallback(handler) });
  },
};
