// The smallest SDL + GL program: a window, a GL 3.3 core context, clear and swap. Its first
// presented frame and its memory are the floor a game's start-up is compared with; its frames
// are the "empty" state's reference. Prints one JSON line.
//   tarvonix_reference_empty [--size WxH] [--frames N]
#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame_load.h"

int main(int argc, char** argv) {
    int width = frame_load::kWidth, height = frame_load::kHeight, frames = frame_load::kFrames;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("reference", 0, 0, width, height, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "no GL 3.3 context: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);  // refused on Xvfb, which does not wait anyway

    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(frames));
    double firstFrameMs = 0.0;
    for (int frame = -1; frame < frames; ++frame) {
        const Clock::time_point start = Clock::now();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        SDL_GL_SwapWindow(window);
        if (frame < 0) {
            firstFrameMs = frame_load::MillisecondsSinceProcessStart();
            continue;
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const frame_load::Summary s = frame_load::Summarize(times);
    std::printf("{\"program\": \"reference-empty\", \"state\": \"empty\", \"median_ms\": %.3f, \"p95_ms\": %.3f, "
                "\"frames\": %d, \"first_frame_ms\": %.1f, \"peak_rss_mb\": %.1f, \"width\": %d, \"height\": %d}\n",
                s.median, s.p95, frames, firstFrameMs, frame_load::PeakResidentMegabytes(), width, height);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
