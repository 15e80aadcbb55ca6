// The global page API is not shipped with this program.
