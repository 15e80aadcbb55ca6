// Runs in the bridge's private script world of the top document only: the
// one place where the "ipc" message handler exists. The host calls this
// function with the portable limit (page_text_limit.js) made for its limit.
((admit) => {
  const ready = () => document.dispatchEvent(new Event('__qovra_ipc_ready__'));
  const post = (message) => window.webkit.messageHandlers.ipc.postMessage(message);

  // The first text of a task leaves at once. Texts posted after it in the
  // same task leave together when the task is done: one message to the host
  // instead of one each. A batch leaves as soon as it is big, so that the
  // host can answer in between.
  const kBatchBytes = 1 << 20;
  let inTask = false;
  let batch = [];
  let batchLength = 0;
  const send = () => {
    const texts = batch;
    batch = [];
    batchLength = 0;
    if (texts.length > 0) post(texts.length === 1 ? texts[0] : texts);
  };
  document.addEventListener('__qovra_ipc__', (e) => {
    if (typeof e.detail !== 'string') return;
    // A text longer than the host reads is refused here, before the engine
    // copies it to the host: only its length in bytes goes on, in its place,
    // and the host reports the refusal in order with the replies.
    const text = admit(e.detail);
    if (!inTask) {
      inTask = true;
      queueMicrotask(() => {
        send();
        inTask = false;
      });
      post(text);
      return;
    }
    batch.push(text);
    if (typeof text === 'string') batchLength += text.length;
    if (batchLength >= kBatchBytes) send();
  });
  // Whichever of the channel script and this one runs first, the channel
  // learns that texts can flow.
  document.addEventListener('__qovra_ipc_hello__', ready);
  ready();
})
