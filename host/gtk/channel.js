(() => {
  // The bridge's message handler lives in a private script world that no
  // page script can reach; this hands each text to it through an event on
  // the top document, which the handler world listens to. Only this
  // document's own scripts can dispatch there.
  const channel = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Message = CustomEvent;
  const post = (s) => { dispatch.call(channel, new Message('__qovra_ipc__', { detail: s })); };
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({postMessage: s => post(s)})
  });

  window.addEventListener('mousedown', (e) => {
    if (e.buttons === 1) post('__WEBVIEW_LEFT_MOUSE_DOWN__')
  });
  window.addEventListener('mousemove', (e) => post('__WEBVIEW_MOUSE_MOVE__'));
})();
