// Runs in the bridge's private script world of the top document only: the
// one place where the "ipc" message handler exists.
(() => {
  const ready = () => document.dispatchEvent(new Event('__qovra_ipc_ready__'));
  document.addEventListener('__qovra_ipc__', (e) => {
    if (typeof e.detail === 'string') window.webkit.messageHandlers.ipc.postMessage(e.detail);
  });
  // Whichever of the channel script and this one runs first, the channel
  // learns that texts can flow.
  document.addEventListener('__qovra_ipc_hello__', ready);
  ready();
})();
