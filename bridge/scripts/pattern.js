function __hostDeepFreeze(object) {
  for (const name of Object.getOwnPropertyNames(object)) {
    const value = object[name]
    if (typeof value === 'object' && value !== null) __hostDeepFreeze(value)
  }
  return Object.freeze(object)
}

Object.defineProperty(window, '__HOST_PATTERN__', {
  value: __hostDeepFreeze(__TEMPLATE_pattern__)
});
