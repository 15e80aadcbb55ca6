// Where the engine's find puts the selection, and where the keys are.
document.addEventListener('selectionchange', () => {
  const selection = document.getSelection();
  if (selection.isCollapsed || !selection.anchorNode) return;
  const paragraph = selection.anchorNode.parentElement.closest('p, [id]');
  const rect = selection.getRangeAt(0).getBoundingClientRect();
  e2e.report('found', {
    id: paragraph ? paragraph.id : null, offset: selection.anchorOffset, text: String(selection),
    rect: { x: rect.x, y: rect.y, width: rect.width, height: rect.height },
  });
});
window.addEventListener('blur', () => e2e.report('blur'));
window.addEventListener('focus', () => e2e.report('focus'));
// A page of its own (own_find.html) takes Ctrl+F for itself.
if (window.ownFind) {
  window.addEventListener('keydown', (event) => {
    if (event.ctrlKey && event.key === 'f') {
      event.preventDefault();
      e2e.report('own-find');
    }
  });
}
window.addEventListener('keydown', (event) => {
  if (!event.ctrlKey && event.key.length === 1) e2e.report('key', event.key);
});
e2e.report('ready', { focused: document.hasFocus() });
