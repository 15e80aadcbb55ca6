// The runtime runs document scripts in every frame; the bridge belongs to the
// top-level document alone, whose messages are the only ones it reads, so a
// frame's copy stops here and the frame's page sees no bridge to call.
if (window !== window.top) throw new Error('a frame has no bridge');
