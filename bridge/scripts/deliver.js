(function () { const fn = window['__RAW_emit_function__']; fn && fn({event: __RAW_event__, windowLabel: __RAW_window_label__, payload: __RAW_payload__}) })()
