;(function () {
  const pattern = window.__HOST_PATTERN__.pattern
  const isolationOrigin = __TEMPLATE_isolation_origin__

  // The isolation pattern hands every message to a frame of the isolation
  // origin, which returns it, checked, through a window message. This
  // program ships the brownfield pattern, so this part stays dormant.
  const isolationQueue = []
  let isolationReady = false

  function isIsolationMessage(data) {
    return typeof data === 'object' && data !== null && 'nonce' in data && 'payload' in data
  }

  function sendToIsolation(message) {
    const frame = document.querySelector('iframe#__host_isolation__')
    if (!isolationReady || frame === null) {
      isolationQueue.push(message)
      return
    }
    frame.contentWindow.postMessage(message, isolationOrigin)
  }

  if (pattern === 'isolation') {
    window.addEventListener('message', function (event) {
      if (event.origin !== isolationOrigin) return
      if (event.data === '__HOST_ISOLATION_READY__') {
        isolationReady = true
        isolationQueue.splice(0).forEach(sendToIsolation)
      } else if (isIsolationMessage(event.data)) {
        window.__HOST_POST_MESSAGE__(event.data)
      }
    }, false)
  }

  Object.defineProperty(window, '__HOST_IPC__', {
    value: Object.freeze(function (message) {
      switch (pattern) {
        case 'brownfield':
          window.__HOST_POST_MESSAGE__(message)
          break
        case 'isolation':
          sendToIsolation(message)
          break
        case 'error':
          console.error('Host IPC found a Host Pattern, but it was an error. Check for other log messages to find the cause.')
          break
        default:
          console.error('Host IPC did not find a Host Pattern that it understood.')
          break
      }
    })
  })
})();
