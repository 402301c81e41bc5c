// SPDX-License-Identifier: MIT
// Preloaded into the real viewer to record it: at every glClear, before the
// next frame is drawn, the window still shows the last one, and every
// PELK_RECORD_EVERY-th of them, after PELK_RECORD_SKIP frames, is read back
// from the X server into PELK_RECORD_DIR/frame-NNNN.ppm, PELK_RECORD_COUNT
// pictures in all. The viewer itself runs unchanged; counting frames instead
// of time gives pictures evenly spaced in angle on any machine.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long setting(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : fallback;
}

// The window's picture as a binary PPM, written under a temporary name and
// renamed, so that a file with the final name is always complete.
void grab(const std::string& path)
{
    Display* dpy = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    XWindowAttributes attributes;
    if (!dpy || !window || !XGetWindowAttributes(dpy, window, &attributes))
        return;
    XImage* image = XGetImage(dpy, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return;
    const std::string partial = path + ".part";
    if (std::FILE* out = std::fopen(partial.c_str(), "wb")) {
        std::fprintf(out, "P6\n%d %d\n255\n", image->width, image->height);
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const unsigned char rgb[3] = {
                    static_cast<unsigned char>((pixel & image->red_mask) >> 16),
                    static_cast<unsigned char>((pixel & image->green_mask) >> 8),
                    static_cast<unsigned char>(pixel & image->blue_mask)};
                std::fwrite(rgb, 1, sizeof rgb, out);
            }
        }
        if (std::fclose(out) == 0)
            std::rename(partial.c_str(), path.c_str());
    }
    XDestroyImage(image);
}

}  // namespace

extern "C" void glClear(GLbitfield mask)
{
    static auto next = reinterpret_cast<void (*)(GLbitfield)>(dlsym(RTLD_NEXT, "glClear"));
    static const char* dir = std::getenv("PELK_RECORD_DIR");
    static const long skip = setting("PELK_RECORD_SKIP", 0);
    static const long every = setting("PELK_RECORD_EVERY", 1);
    static const long count = setting("PELK_RECORD_COUNT", 0);
    static long frames = 0;

    const long since = frames++ - skip;
    if (dir && every > 0 && since >= 0 && since % every == 0 && since / every < count) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04ld.ppm", since / every);
        grab(dir + std::string(name));
    }
    next(mask);
}
