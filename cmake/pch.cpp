// The one source of a precompiled-header target (cmake/Precompiled.cmake):
// the header is what it builds.
