// Module calls by the thousand: every kind with the value it must settle
// with. Replies that find no callback (a call answered twice) are counted.
window.load = {
  kinds: [
    { name: 'App getAppVersion', call: () => e2e.module('App', { cmd: 'getAppVersion' }), ok: '1.0.1' },
    { name: 'App getAppName', call: () => e2e.module('App', { cmd: 'getAppName' }), ok: 'QovraChat' },
    { name: 'Window title', call: () => e2e.query('title'), ok: 'QovraChat' },
    { name: 'Window isResizable of main', call: () => e2e.query('isResizable', 'main'), ok: true },
    { name: 'Event emit', call: (n) => e2e.module('Event', { cmd: 'emit', event: 'load', payload: { n } }), ok: null },
  ],
  call(n) {
    return load.kinds[n % load.kinds.length].call(n);
  },
  // True when call n sends the event `load` with payload {n}.
  emits(n) {
    return n % load.kinds.length === load.kinds.length - 1;
  },
  lateReplies: 0,
};
const pageWarn = console.warn;
console.warn = function (...args) {
  if (String(args[0]).includes("Couldn't find callback id")) load.lateReplies++;
  return pageWarn.apply(this, args);
};
