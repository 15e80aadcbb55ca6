// Runs after the channel script in the top document: the runtime's post
// function, which the channel calls at each post, keeps a text longer than
// the host reads in the page and posts a short notice of its length in its
// place. The host calls this function with the portable limit
// (page_text_limit.js) made for its limit.
((admit) => {
  const webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== 'function') return;
  const post = webview.postMessage;
  const limited = function postMessage(message, ...rest) {
    if (typeof message !== 'string') return post.call(webview, message, ...rest);
    const text = admit(message);
    return post.call(webview, typeof text === 'string' ? text : '__QOVRA_OVER_LIMIT__' + text, ...rest);
  };
  try {
    Object.defineProperty(webview, 'postMessage', {value: limited, writable: true, configurable: true});
  } catch (e) {}
  if (webview.postMessage === limited) return;
  // A frozen object: a copy of it in its place, its other methods still
  // called on the original.
  const copy = Object.create(webview);
  for (const name of Object.getOwnPropertyNames(webview)) {
    const value = webview[name];
    if (name !== 'postMessage' && typeof value === 'function')
      Object.defineProperty(copy, name, {value: value.bind(webview)});
  }
  Object.defineProperty(copy, 'postMessage', {value: limited});
  const chrome = Object.create(window.chrome, {webview: {value: Object.freeze(copy), enumerable: true}});
  Object.defineProperty(window, 'chrome', {value: chrome, writable: true, configurable: true, enumerable: true});
})
