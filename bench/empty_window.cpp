// The least a window of the game's size can cost: SDL opens it, draws three rectangles with the
// renderer the game would use (PICQUIZ_RENDERER=software|accelerated, software by default), presents
// once and sleeps until it is closed. bench/run.sh watches it with the same probe as the game, so
// the table can tell what the game adds from what SDL and the X server (or Mesa) cost by themselves.
#include <SDL.h>

#include <cstdlib>
#include <string>

int main(int, char**) {
    const char* r = std::getenv("PICQUIZ_RENDERER");
    const bool software = !r || std::string(r) != "accelerated";
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
    SDL_Window* window = SDL_CreateWindow("Empty window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 720, 1280, 0);
    if (!window) return 1;
    SDL_Renderer* target = SDL_CreateRenderer(window, -1, software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
    if (!target) return 1;
    SDL_SetRenderDrawColor(target, 191, 232, 240, 255);
    SDL_RenderClear(target);
    const SDL_Rect rects[3] = {{60, 200, 600, 400}, {60, 700, 280, 120}, {380, 700, 280, 120}};
    SDL_SetRenderDrawColor(target, 43, 179, 191, 255);
    SDL_RenderFillRects(target, rects, 3);
    SDL_RenderPresent(target);
    for (SDL_Event e; SDL_WaitEvent(&e);)
        if (e.type == SDL_QUIT) break;
    SDL_DestroyRenderer(target);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
