// Starts a download of each address given at once; each in a frame of its
// own, since a second navigation of one frame would cancel the first.
window.download = (...addresses) => {
  for (const address of addresses) {
    const frame = document.createElement('iframe');
    frame.src = address;
    frame.hidden = true;
    document.body.append(frame);
  }
};
