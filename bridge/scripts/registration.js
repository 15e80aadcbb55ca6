(function () {
  if (window['__RAW_listeners__'] === undefined) {
    Object.defineProperty(window, '__RAW_listeners__', { value: Object.create(null) })
  }
  if (window['__RAW_listeners__'][__RAW_event__] === undefined) {
    Object.defineProperty(window['__RAW_listeners__'], __RAW_event__, { value: [] })
  }
  window['__RAW_listeners__'][__RAW_event__].push({
    id: __RAW_id__,
    windowLabel: __RAW_window_label__,
    handler: __RAW_handler__
  })
})()
