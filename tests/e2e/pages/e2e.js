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
  listen(event, handler, windowLabel = null) {
    return e2e.module('Event', { cmd: 'listen', event, windowLabel, handler: window.__HOST__.transformCallback(handler) });
  },
};
