// The floor of a program that holds a window: a 640 x 960 window with SDL's accelerated renderer
// and vsync (as the game asks for), one picture drawn, then asleep in SDL_WaitEvent, drawing
// again only when the window is exposed. Quits on SDL_QUIT (closing, SIGTERM).

#include <SDL.h>

#include <cstdio>

namespace {

void draw(SDL_Renderer* renderer)
{
    SDL_SetRenderDrawColor(renderer, 240, 240, 240, 255);
    SDL_RenderClear(renderer);
    SDL_Rect block { 40, 40, 560, 200 };
    SDL_SetRenderDrawColor(renderer, 60, 90, 160, 255);
    SDL_RenderFillRect(renderer, &block);
    SDL_RenderPresent(renderer);
}

} // namespace

int main()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Hold", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 960, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
        return 1;
    }
    draw(renderer);
    std::printf("ready\n");
    std::fflush(stdout);
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT)
            break;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
            draw(renderer);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
