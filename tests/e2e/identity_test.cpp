// SPDX-License-Identifier: MIT
// The window as docks, task switchers and "force quit" dialogs see it: the
// program it belongs to, the process behind it and the icon to show.
// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <vector>

#include "support/viewer_session.h"
#include "support/xwindow.h"

namespace {

class Identity : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(viewer.failure(), ""); }
    ViewerSession viewer{SessionOptions().withWindowManager()};
};

TEST_F(Identity, ClassProcessAndHost)
{
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(viewer.display(), viewer.window(), &hint)) << "no WM_CLASS";
    EXPECT_STREQ(hint.res_name, "pelk-viewer");
    EXPECT_STREQ(hint.res_class, "pelk-viewer");
    XFree(hint.res_name);
    XFree(hint.res_class);

    EXPECT_EQ(cardinalProperty(viewer.display(), viewer.window(), "_NET_WM_PID"),
              std::vector<unsigned long>{static_cast<unsigned long>(viewer.pid())});

    // The pid means something only on the host the window names.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    XTextProperty machine{};
    ASSERT_TRUE(XGetWMClientMachine(viewer.display(), viewer.window(), &machine));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
    XFree(machine.value);
}

TEST_F(Identity, IconAtSeveralSizesShowsTheModel)
{
    const std::vector<unsigned long> icon =
        cardinalProperty(viewer.display(), viewer.window(), "_NET_WM_ICON");
    ASSERT_FALSE(icon.empty()) << "no _NET_WM_ICON";
    std::vector<unsigned long> sizes;
    for (std::size_t at = 0; at < icon.size();) {
        ASSERT_LE(at + 2, icon.size()) << "a size without width and height at " << at;
        const unsigned long w = icon[at], h = icon[at + 1];
        ASSERT_TRUE(w > 0 && w == h) << "icon " << w << "x" << h << " at " << at;
        ASSERT_LE(at + 2 + w * h, icon.size()) << w << "x" << h << " icon cut short";
        const unsigned long* pixels = &icon[at + 2];
        // Transparent round the model, which covers a good part of the square
        // in its own colours (skin and darker nipple, every channel > 0x90).
        for (unsigned long corner : {0ul, w - 1, w * (h - 1), w * h - 1})
            EXPECT_EQ(pixels[corner] >> 24, 0u) << w << "x" << h << " corner " << corner;
        unsigned long opaque = 0, inColour = 0;
        for (unsigned long i = 0; i < w * h; ++i) {
            if (pixels[i] >> 24 < 0x80)  // scaled down, the outline is part see-through
                continue;
            ++opaque;
            const unsigned long r = pixels[i] >> 16 & 0xff, g = pixels[i] >> 8 & 0xff,
                                b = pixels[i] & 0xff;
            inColour += r > 0xd0 && g > 0x90 && b > 0x90 && r >= g && g >= b - 0x10;
        }
        EXPECT_GT(opaque, w * h / 4) << w << "x" << h;
        EXPECT_LT(opaque, w * h * 9 / 10) << w << "x" << h;
        EXPECT_GT(inColour, opaque * 9 / 10) << w << "x" << h << ": opaque pixels not the model's";
        sizes.push_back(w);
        at += 2 + w * h;
    }
    EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 32, 48, 128}));
}

}  // namespace
