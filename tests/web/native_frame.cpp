// SPDX-License-Identifier: MIT
// The native viewer's frame drawn in this process, to hold the page's frame against.
#include "native_frame.h"

#include <GL/freeglut.h>

#include <cstdlib>

#include "support/toolkit_window.h"
#include "support/xserver.h"
#include "viewer.h"

std::vector<Rgb> nativeFrame(int idles)
{
    XServer server;
    if (server.display().empty())
        return {};
    setenv("DISPLAY", server.display().c_str(), 1);
    const bool visible = openShownWindow("web-tests");
    std::vector<Rgb> frame;
    if (visible) {
        init();
        yRotate = 0.0f;  // as the program starts, whatever an earlier frame here left
        resize(600, 560);
        // As the main loop runs them: a frame, then idle.
        for (int i = 0; i < idles; ++i)
            idle();
        display();
        glFinish();
        std::vector<unsigned char> rows(std::size_t{600} * 560 * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_FRONT);
        glReadPixels(0, 0, 600, 560, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 559; y >= 0; --y)  // GL's rows go upwards
            for (int x = 0; x < 600; ++x) {
                const unsigned char* p = &rows[std::size_t(y * 600 + x) * 3];
                frame.push_back({p[0], p[1], p[2]});
            }
    }
    glutExit();
    return frame;
}
