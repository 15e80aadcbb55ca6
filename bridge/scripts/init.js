// QovraChat: prepares every document for the desktop bridge before the
// page's own scripts run.
(function () {
  // 1. Prototype freeze.
  __RAW_freeze_prototype__
  // 2. Hot keys: the page scripts install no keyboard shortcut.
  // 3. Pattern.
  __RAW_pattern__
  // 4. Message channel.
  __RAW_ipc__
  // 5. Page API bundle.
  __RAW_bundle__
  // 6. Listen function.
  __RAW_listen__
  // 7. Core: invoke, callbacks and shims.
  __RAW_core__
  // 8. Event dispatcher.
  __RAW_event__
  // 9. Page-loaded notice.
  __RAW_page_loaded__
  // 10. Plug-in scripts: this program registers no plug-ins.
})()
