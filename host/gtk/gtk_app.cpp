// The GTK platform layer.
