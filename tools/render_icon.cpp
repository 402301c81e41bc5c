// SPDX-License-Identifier: MIT
// Draws the viewer's own frame once, at a fixed angle, into a square window
// and writes the model cut out of its background as a square RGBA image
// (PAM), the master from which scripts/render-icons makes the icons.
//
//   pelk-render-icon SIZE ANGLE OUT.pam
#include <GL/glut.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "viewer.h"

namespace {

int size = 1024;
std::string out;

std::vector<unsigned char> frameOn(float grey)
{
    glClearColor(grey, grey, grey, 0);
    display();
    glFinish();
    std::vector<unsigned char> rgb(std::size_t(size) * std::size_t(size) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

void renderAndSave()
{
    // What the model covers looks the same on black and on white; what
    // differs is background, and becomes transparent.
    const std::vector<unsigned char> black = frameOn(0), white = frameOn(1);
    const auto at = [](int x, int y) {
        return (std::size_t(y) * std::size_t(size) + std::size_t(x)) * 3;
    };
    const auto covered = [&](int x, int y) {
        std::size_t i = at(x, y);
        return std::equal(&black[i], &black[i] + 3, &white[i]);
    };
    int left = size, right = -1, bottom = size, top = -1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (covered(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
    if (right < 0) {
        std::fprintf(stderr, "pelk-render-icon: the frame shows no model\n");
        std::exit(1);
    }
    // A square around the model with a small margin, centred on it.
    const int side = std::max(right - left, top - bottom) * 106 / 100 + 1;
    const int x0 = (left + right + 1 - side) / 2, y0 = (bottom + top + 1 - side) / 2;

    std::FILE* file = std::fopen(out.c_str(), "wb");
    if (!file) {
        std::perror(out.c_str());
        std::exit(1);
    }
    std::fprintf(file, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                 side, side);
    // GL rows run bottom to top, the image's top to bottom.
    for (int row = side - 1; row >= 0; --row)
        for (int col = 0; col < side; ++col) {
            const int x = x0 + col, y = y0 + row;
            unsigned char pixel[4] = {0, 0, 0, 0};
            if (x >= 0 && y >= 0 && x < size && y < size && covered(x, y)) {
                std::size_t i = at(x, y);
                pixel[0] = black[i];
                pixel[1] = black[i + 1];
                pixel[2] = black[i + 2];
                pixel[3] = 255;
            }
            std::fwrite(pixel, 1, 4, file);
        }
    std::exit(std::fclose(file) == 0 ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: pelk-render-icon SIZE ANGLE OUT.pam\n");
        return 2;
    }
    size = std::atoi(argv[1]);
    yRotate = std::strtof(argv[2], nullptr);
    out = argv[3];

    glutInitWindowSize(size, size);
    glutCreateWindow("pelk-viewer icon");
    init();
    glutDisplayFunc(renderAndSave);
    glutReshapeFunc(resize);
    glutMainLoop();
    return 0;
}
