(function () { const metadata = window.__HOST_METADATA__; if (metadata != null) { metadata.__windows = window.__HOST_METADATA__.__windows.filter(w => w.label !== __RAW_label__); } })()
