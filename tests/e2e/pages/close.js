// Listens for the close request with the label the page sets in
// window.closeLabel: "main" holds the window open, null holds nothing.
e2e.listen('host://close-requested', async (record) => {
  const visible = await e2e.settle(e2e.query('isVisible'));
  e2e.report('close-requested', { event: record.event, windowLabel: record.windowLabel, payload: record.payload, visible });
}, window.closeLabel).then(() => e2e.report('listening'));
