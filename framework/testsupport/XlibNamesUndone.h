// Included at the end of a test-support header that includes Xlib: Xlib's
// short macro names would clash with the code that includes that header.
// Deliberately without an include guard, so each header's inclusion undoes
// them again.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Success
#undef Always
#undef Above
#undef Below
#undef Expose
#undef KeyPress
#undef KeyRelease
