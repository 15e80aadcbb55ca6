// The stand-in's window.chrome.webview, installed before every other
// document script. The runtime's object is native; this one rides on a
// DevTools binding, which takes exactly one string, so each message travels
// as {json, str}: its JSON text and whether it was a string.
(() => {
  const name = '__qovraWebView2';
  const found = globalThis[name];
  const binding = typeof found === 'function' ? found : null;
  if (binding) {
    try {
      delete globalThis[name];
    } catch (e) {}
  }
  const call = (payload) => (binding || globalThis[name])(JSON.stringify(payload));
  const listeners = new Set();
  const webview = {
    postMessage(message) {
      const json = JSON.stringify(message);
      call({json: json === undefined ? 'null' : json, str: typeof message === 'string'});
    },
    addEventListener(type, listener) {
      if (type === 'message' && typeof listener === 'function') listeners.add(listener);
    },
    removeEventListener(type, listener) {
      if (type === 'message') listeners.delete(listener);
    },
  };
  if (!globalThis.chrome) globalThis.chrome = {};
  Object.defineProperty(globalThis.chrome, 'webview', {value: Object.freeze(webview), enumerable: true});
  // Headless Chromium ignores window.close() on a page it did not open;
  // the runtime raises WindowCloseRequested. Only the top document asks.
  if (window === window.top) {
    Object.defineProperty(window, 'close', {
      value: function close() {
        call({close: true});
      },
      configurable: true,
      writable: true,
    });
  }
})();
