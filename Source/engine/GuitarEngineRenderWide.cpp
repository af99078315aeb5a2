// The render's kernels once more, compiled for AVX2 (cmake/KelmoCore.cmake) and entered through
// GuitarEngine::renderSpanWide alone. Everything else in this object has internal linkage or is
// inlined: a shared inline function compiled for AVX2 could otherwise be the copy the linker
// keeps for every caller, also on a processor without AVX2 (the test wide_render_object checks).
#if defined(KELMO_HAS_WIDE_RENDER)
#define KELMO_COMPILING_WIDE_RENDER 1
#include "engine/GuitarEngineRender.cpp"
#endif
