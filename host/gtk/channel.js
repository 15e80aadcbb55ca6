(() => {
  // The bridge's message handler lives in a private script world that no
  // page script can reach; this hands each text to it through an event on
  // the top document, which the forwarder in that world listens to. Only
  // this document's own scripts can dispatch there. The engine may set up
  // the forwarder after this script, so texts wait until it says "ready".
  const channel = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const Message = CustomEvent;
  const send = (s) => { dispatch.call(channel, new Message('__qovra_ipc__', { detail: s })); };
  let waiting = [];
  const post = (s) => { if (waiting) waiting.push(s); else send(s); };
  listen.call(channel, '__qovra_ipc_ready__', () => {
    const queued = waiting || [];
    waiting = null;
    queued.forEach(send);
  });
  dispatch.call(channel, new Event('__qovra_ipc_hello__'));

  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({postMessage: s => post(s)})
  });

  window.addEventListener('mousedown', (e) => {
    if (e.buttons === 1) post('__WEBVIEW_LEFT_MOUSE_DOWN__')
  });
  window.addEventListener('mousemove', (e) => post('__WEBVIEW_MOUSE_MOVE__'));
})();
