// The bridge belongs to the main window's top-level document alone. Where the
// engine runs document scripts in every frame, a frame's copy stops here; a
// pop-up's view, whose engine may run the opener's scripts in it too, lacks
// what only the main view has switched on, and stops on the next line.
if (window !== window.top) throw new Error('a frame has no bridge');
if (!('mediaCapabilities' in navigator)) throw new Error('a pop-up window has no bridge');
