(function () {
  const listeners = (window['__RAW_listeners__'] || {})[__RAW_event__]
  if (Array.isArray(listeners)) {
    const index = listeners.findIndex(function (listener) { return listener.id === __RAW_id__ })
    if (index > -1) listeners.splice(index, 1)
  }
})()
