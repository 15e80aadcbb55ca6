(
// QovraChat: turns a page message into the text posted to the desktop side.
// Map values become plain objects with the same keys and values.
function (message) {
  return JSON.stringify(message, function (_key, value) {
    return value instanceof Map ? Object.fromEntries(value) : value
  })
}
)
