Object.defineProperty(window, '__HOST_METADATA__', {
  value: {
    __windows: __RAW_labels__.map(function (label) { return { label: label } }),
    __currentWindow: { label: __RAW_label__ }
  }
})
