Object.defineProperty(window, '__HOST_POST_MESSAGE__', { value: (message) => window.ipc.postMessage(__RAW_serialiser__(message)) })
