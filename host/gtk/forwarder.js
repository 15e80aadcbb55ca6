// Runs in the bridge's private script world of the top document only: the
// one place where the "ipc" message handler exists.
document.addEventListener('__qovra_ipc__', (e) => {
  if (typeof e.detail === 'string') window.webkit.messageHandlers.ipc.postMessage(e.detail);
});
