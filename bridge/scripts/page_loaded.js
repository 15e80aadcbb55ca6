if (window.ipc) {
  window.__HOST_INVOKE__('__initialized', { url: window.location.href })
} else {
  window.addEventListener('DOMContentLoaded', function () {
    window.__HOST_INVOKE__('__initialized', { url: window.location.href })
  })
}
