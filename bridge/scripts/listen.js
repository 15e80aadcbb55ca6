function listen(eventName, cb) { __RAW_registration__ }
