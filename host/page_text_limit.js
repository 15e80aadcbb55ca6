// The page's side of the limit on one text, the same on both platforms: a
// function of the limit in bytes of UTF-8 that answers, for a posted text,
// the text to send on, or, for one longer than the host reads, its length
// in bytes, so that the text itself never leaves the page.
((maxBytes) => {
  const nonAscii = /[^\0-\x7f]+/g;
  const utf8Length = (text) => {
    let bytes = text.length;
    nonAscii.lastIndex = 0;
    for (let run; (run = nonAscii.exec(text)) !== null;) {
      const chars = run[0];
      for (let i = 0; i < chars.length; i++) {
        const c = chars.charCodeAt(i);
        if (c < 0x800) {
          bytes += 1;
        } else if (c >= 0xd800 && c <= 0xdbff) {
          bytes += 2;  // a pair (the text is well formed): two units, four bytes
          i++;
        } else {
          bytes += 2;  // three bytes
        }
      }
    }
    return bytes;
  };
  // Every UTF-16 unit is at least one byte and at most three. An unpaired
  // surrogate would cut a text short on its way to the host; it becomes
  // U+FFFD instead, as in any decoder.
  return (posted) => {
    const text = posted.isWellFormed() ? posted : posted.toWellFormed();
    if (text.length * 3 <= maxBytes) return text;
    const bytes = utf8Length(text);
    return bytes <= maxBytes ? text : bytes;
  };
})
