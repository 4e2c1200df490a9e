/*
  SDL's OpenGL ES support for its browser backend, on Emscripten's WebGL context calls instead of
  its EGL emulation: the EGL calls are run on the page's thread only, and the game draws from a
  worker on an OffscreenCanvas. scripts/web-deps.sh puts this file over SDL 2.26's own
  src/video/emscripten/SDL_emscriptenopengles.h before building SDL (zlib licence, as SDL).
*/
#include "../../SDL_internal.h"

#ifndef SDL_emscriptenopengles_h_
#define SDL_emscriptenopengles_h_

#if SDL_VIDEO_DRIVER_EMSCRIPTEN && SDL_VIDEO_OPENGL_EGL

#include "../SDL_sysvideo.h"

extern int Emscripten_GLES_LoadLibrary(_THIS, const char *path);
extern void Emscripten_GLES_UnloadLibrary(_THIS);
extern void *Emscripten_GLES_GetProcAddress(_THIS, const char *proc);
extern int Emscripten_GLES_SetSwapInterval(_THIS, int interval);
extern int Emscripten_GLES_GetSwapInterval(_THIS);
extern SDL_GLContext Emscripten_GLES_CreateContext(_THIS, SDL_Window *window);
extern void Emscripten_GLES_DeleteContext(_THIS, SDL_GLContext context);
extern int Emscripten_GLES_SwapWindow(_THIS, SDL_Window *window);
extern int Emscripten_GLES_MakeCurrent(_THIS, SDL_Window *window, SDL_GLContext context);

#endif /* SDL_VIDEO_DRIVER_EMSCRIPTEN && SDL_VIDEO_OPENGL_EGL */

#endif /* SDL_emscriptenopengles_h_ */
