Object.defineProperty(window, '__RAW_emit_function__', {
  value: function (eventData) {
    const registry = window['__RAW_listeners__']
    const listeners = (registry && registry[eventData.event]) || []
    for (let i = listeners.length - 1; i >= 0; i--) {
      const listener = listeners[i]
      if (listener.windowLabel === null || eventData.windowLabel === null ||
          listener.windowLabel === eventData.windowLabel) {
        eventData.id = listener.id
        listener.handler(eventData)
      }
    }
  }
});
