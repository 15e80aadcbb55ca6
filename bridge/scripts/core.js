;(function () {
  const osName = __TEMPLATE_os_name__
  const protocolScheme = __TEMPLATE_protocol__

  function uid() {
    return window.crypto.getRandomValues(new Uint32Array(1))[0]
  }

  if (!('__HOST__' in window)) {
    Object.defineProperty(window, '__HOST__', { value: {} })
  }

  window.__HOST__.convertFileSrc = function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath)
    return osName === 'windows'
      ? `${protocolScheme}://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`
  }

  window.__HOST__.transformCallback = function transformCallback(callback, once) {
    // With thousands of calls in flight a random draw meets a live callback
    // now and then; taking its id would answer the wrong call.
    let identifier = uid()
    while (`_${identifier}` in window) identifier = uid()
    const prop = `_${identifier}`
    Object.defineProperty(window, prop, {
      value: (result) => {
        if (once) Reflect.deleteProperty(window, prop)
        return callback && callback(result)
      },
      writable: false,
      configurable: true
    })
    return identifier
  }

  // Calls made before the message channel exists wait here and are polled
  // for every 50 ms.
  const ipcQueue = []
  let isWaitingForIpc = false

  function waitForIpc() {
    if ('__HOST_IPC__' in window) {
      for (const action of ipcQueue.splice(0)) action()
    } else {
      setTimeout(waitForIpc, 50)
    }
  }

  window.__HOST_INVOKE__ = function invoke(cmd, args = {}) {
    return new Promise(function (resolve, reject) {
      const callback = window.__HOST__.transformCallback(function (result) {
        resolve(result)
        Reflect.deleteProperty(window, `_${error}`)
      }, true)
      const error = window.__HOST__.transformCallback(function (problem) {
        reject(problem)
        Reflect.deleteProperty(window, `_${callback}`)
      }, true)

      if (typeof cmd === 'string') {
        args.cmd = cmd
      } else if (typeof cmd === 'object') {
        args = cmd
      } else {
        return reject(new Error('Invalid argument type.'))
      }

      const action = () => {
        window.__HOST_IPC__({ ...args, callback, error })
      }
      if (window.__HOST_IPC__) {
        action()
      } else {
        ipcQueue.push(action)
        if (!isWaitingForIpc) {
          isWaitingForIpc = true
          waitForIpc()
        }
      }
    })
  }

  function sendToModule(module, message) {
    return window.__HOST_INVOKE__('host', { __hostModule: module, message: message })
  }

  // Links that would open a new browsing context open in the desktop's
  // default handler instead.
  function interceptLinks() {
    document.body.addEventListener('click', function (e) {
      let target = e.target
      while (target != null) {
        if (target.matches('a')) {
          const href = target.href
          if (typeof href === 'string' &&
              ['http://', 'https://', 'mailto:', 'tel:'].some((scheme) => href.startsWith(scheme)) &&
              (target.target === '_blank' ||
               (!target.target && document.querySelector('head base')?.target === '_blank'))) {
            sendToModule('Shell', { cmd: 'open', path: href })
            e.preventDefault()
          }
          break
        }
        target = target.parentElement
      }
    })
  }

  if (document.readyState === 'complete' || document.readyState === 'interactive') {
    interceptLinks()
  } else {
    window.addEventListener('DOMContentLoaded', interceptLinks, true)
  }

  // Drag regions: the window moves (or toggles maximized on a double click)
  // when the press lands on an element that carries the attribute itself.
  let pressX = 0
  let pressY = 0
  document.addEventListener('mousedown', (e) => {
    if (e.target.hasAttribute('data-host-drag-region') && e.button === 0 && (e.detail === 1 || e.detail === 2)) {
      if (osName === 'macos' && e.detail === 2) {
        pressX = e.clientX
        pressY = e.clientY
        return
      }
      e.preventDefault()
      e.stopImmediatePropagation()
      const type = e.detail === 2 ? '__toggleMaximize' : 'startDragging'
      sendToModule('Window', { cmd: 'manage', data: { cmd: { type: type } } })
    }
  })
  if (osName === 'macos') {
    document.addEventListener('mouseup', (e) => {
      if (e.target.hasAttribute('data-host-drag-region') && e.button === 0 && e.detail === 2 &&
          e.clientX === pressX && e.clientY === pressY) {
        sendToModule('Window', { cmd: 'manage', data: { cmd: { type: '__toggleMaximize' } } })
      }
    })
  }

  // Notifications go through the desktop side, which decides the permission.
  let permissionSettable = false
  let permissionValue = 'default'

  function isPermissionGranted() {
    if (permissionValue !== 'default') {
      return Promise.resolve(permissionValue === 'granted')
    }
    return sendToModule('Notification', { cmd: 'isNotificationPermissionGranted' })
  }

  function setNotificationPermission(value) {
    permissionSettable = true
    window.Notification.permission = value
    permissionSettable = false
  }

  function requestPermission() {
    return sendToModule('Notification', { cmd: 'requestNotificationPermission' }).then(function (permission) {
      setNotificationPermission(permission)
      return permission
    })
  }

  function sendNotification(options) {
    if (typeof options === 'object') Object.freeze(options)
    return sendToModule('Notification', {
      cmd: 'notification',
      options: typeof options === 'string' ? { title: options } : options
    })
  }

  window.Notification = function (title, options) {
    const opts = options || {}
    sendNotification(Object.assign(opts, { title: title }))
  }
  window.Notification.requestPermission = requestPermission
  Object.defineProperty(window.Notification, 'permission', {
    enumerable: true,
    get: function () {
      return permissionValue
    },
    set: function (value) {
      if (!permissionSettable) throw new Error('Readonly property')
      permissionValue = value
    }
  })

  isPermissionGranted().then(function (granted) {
    if (granted === null) setNotificationPermission('default')
    else setNotificationPermission(granted ? 'granted' : 'denied')
  })

  window.alert = function (message) {
    sendToModule('Dialog', { cmd: 'messageDialog', message: message.toString() })
  }

  window.confirm = function (message) {
    return sendToModule('Dialog', { cmd: 'confirmDialog', message: message.toString() })
  }

  if (navigator.userAgent.includes('Mac')) {
    window.print = function () {
      return sendToModule('Window', { cmd: 'manage', data: { cmd: { type: 'print' } } })
    }
  }
})();
