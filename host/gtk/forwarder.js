// Runs in the bridge's private script world of the top document only: the
// one place where the "ipc" message handler exists.
(() => {
  const ready = () => document.dispatchEvent(new Event('__qovra_ipc_ready__'));
  // Texts posted in one task leave together, in posting order, once the task
  // is done: one message to the host instead of one each. A batch leaves as
  // soon as it is big, so that the host can answer in between.
  const kBatchBytes = 1 << 20;
  let batch = null;
  let batchLength = 0;
  const send = () => {
    const texts = batch;
    batch = null;
    batchLength = 0;
    window.webkit.messageHandlers.ipc.postMessage(texts.length === 1 ? texts[0] : texts);
  };
  document.addEventListener('__qovra_ipc__', (e) => {
    if (typeof e.detail !== 'string') return;
    if (batch === null) {
      batch = [];
      queueMicrotask(() => { if (batch !== null) send(); });
    }
    batch.push(e.detail);
    batchLength += e.detail.length;
    if (batchLength >= kBatchBytes) send();
  });
  // Whichever of the channel script and this one runs first, the channel
  // learns that texts can flow.
  document.addEventListener('__qovra_ipc_hello__', ready);
  ready();
})();
