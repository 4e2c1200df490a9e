/*
  SDL's OpenGL ES support for its browser backend, on Emscripten's WebGL context calls
  (emscripten_webgl_*) instead of its EGL emulation. Emscripten runs every EGL call on the page's
  thread, where a canvas handed to a worker as an OffscreenCanvas has no context to give; the
  WebGL calls make the context on the thread that asks, the worker's canvas included.
  scripts/web-deps.sh puts this file over SDL 2.26's own src/video/emscripten/
  SDL_emscriptenopengles.c before building SDL (zlib licence, as SDL).
*/
#include "../../SDL_internal.h"

#if SDL_VIDEO_DRIVER_EMSCRIPTEN && SDL_VIDEO_OPENGL_EGL

#include <emscripten/emscripten.h>
#include <emscripten/html5_webgl.h>
#include <GLES2/gl2.h>

#include "SDL_emscriptenvideo.h"
#include "SDL_emscriptenopengles.h"
#include "SDL_hints.h"

/* The interval asked for: the browser presents a WebGL canvas at its own pace anyway. */
static int swap_interval = 0;

int
Emscripten_GLES_LoadLibrary(_THIS, const char *path)
{
    /* WebGL is part of the browser: there is nothing to load. */
    if (path) {
        SDL_strlcpy(_this->gl_config.driver_path, path, sizeof(_this->gl_config.driver_path) - 1);
    } else {
        *_this->gl_config.driver_path = '\0';
    }
    return 0;
}

void
Emscripten_GLES_UnloadLibrary(_THIS)
{
}

void *
Emscripten_GLES_GetProcAddress(_THIS, const char *proc)
{
    return emscripten_webgl_get_proc_address(proc);
}

int
Emscripten_GLES_SetSwapInterval(_THIS, int interval)
{
    if (interval < 0) {
        return SDL_SetError("Late swap tearing currently unsupported");
    }
    swap_interval = interval;
    return 0;
}

int
Emscripten_GLES_GetSwapInterval(_THIS)
{
    return swap_interval;
}

SDL_GLContext
Emscripten_GLES_CreateContext(_THIS, SDL_Window *window)
{
    SDL_WindowData *data = (SDL_WindowData *) window->driverdata;
    EmscriptenWebGLContextAttributes attribs;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context;

    emscripten_webgl_init_context_attributes(&attribs);
    attribs.alpha = _this->gl_config.alpha_size > 0;
    attribs.depth = _this->gl_config.depth_size > 0;
    attribs.stencil = _this->gl_config.stencil_size > 0;
    attribs.antialias = _this->gl_config.multisamplebuffers == 1;
    if (_this->gl_config.major_version == 3) {
        attribs.majorVersion = 2; /* WebGL 2 is OpenGL ES 3 */
    }

    context = emscripten_webgl_create_context(data->canvas_id, &attribs);
    if (context <= 0) {
        SDL_SetError("Could not create a WebGL context (%d)", (int) context);
        return NULL;
    }
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        emscripten_webgl_destroy_context(context);
        SDL_SetError("Could not make the WebGL context current");
        return NULL;
    }
    return (SDL_GLContext) context;
}

void
Emscripten_GLES_DeleteContext(_THIS, SDL_GLContext context)
{
    if (SDL_GL_GetCurrentContext() == context) {
        SDL_GL_MakeCurrent(NULL, NULL);
    }
    emscripten_webgl_destroy_context((EMSCRIPTEN_WEBGL_CONTEXT_HANDLE) context);
}

int
Emscripten_GLES_SwapWindow(_THIS, SDL_Window *window)
{
    /* The browser presents what was drawn once the task that drew it ends. */
    if (emscripten_has_asyncify() && SDL_GetHintBoolean(SDL_HINT_EMSCRIPTEN_ASYNCIFY, SDL_TRUE)) {
        /* give back control to browser for screen refresh */
        emscripten_sleep(0);
    }
    return 0;
}

int
Emscripten_GLES_MakeCurrent(_THIS, SDL_Window *window, SDL_GLContext context)
{
    if (context && !window) {
        return SDL_SetError("Cannot make a WebGL context current without a window");
    }
    if (emscripten_webgl_make_context_current((EMSCRIPTEN_WEBGL_CONTEXT_HANDLE) context) != EMSCRIPTEN_RESULT_SUCCESS) {
        return SDL_SetError("Unable to make the WebGL context current");
    }
    return 0;
}

#endif /* SDL_VIDEO_DRIVER_EMSCRIPTEN && SDL_VIDEO_OPENGL_EGL */
