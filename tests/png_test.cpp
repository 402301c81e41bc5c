// SPDX-License-Identifier: MIT
// The PNG writer of failed picture checks, read back by ImageMagick, which
// decodes it on its own: the same pixels, in one stored block or several.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/png.h"
#include "support/process.h"

namespace {

// Writes pictures with writePng and checks them through ImageMagick's convert, which turns each
// file back into raw RGB bytes. The fixture makes a fresh temporary directory for each test and
// removes it afterwards; decoded() runs the converter and returns the bytes to compare. Refused
// sizes and the file names of failed pictures are checked without decoding.
class Png : public ::testing::Test {
protected:
    void TearDown() override
    {
        std::remove(png.c_str());
        std::remove(raw.c_str());
        // rmdir removes only an empty directory, so both files have to go first.
        rmdir(dir.c_str());
    }
    // The file's pixels as ImageMagick decodes them, three bytes each.
    std::string decoded(int width, int height)
    {
        const Child c = spawn({"convert", png, "-depth", "8", "rgb:" + raw}, {});
        const int status = waitFor(c.pid, 30000);
        close(c.out);
        close(c.err);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "convert failed on " << png;
        std::string bytes = readFile(raw);
        EXPECT_EQ(bytes.size(), std::size_t(width) * std::size_t(height) * 3);
        return bytes;
    }
    // mkdtemp overwrites the X's in place and therefore needs a writable array. dir must stay
    // declared before png and raw, whose initialisers use it.
    std::string dir = [] {
        char name[] = "/tmp/pelk-png-XXXXXX";
        return std::string(mkdtemp(name));
    }();
    std::string png = dir + "/picture.png", raw = dir + "/picture.rgb";
};

std::vector<unsigned char> pattern(int width, int height)
{
    std::vector<unsigned char> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (const int v : {x * 7 + y, y * 13 + x, x ^ y})
                bytes.push_back(static_cast<unsigned char>(v));
    // Values wrap at 256: at x 299, y 199 the first channel is 2292, stored as 244.
    return bytes;
}

TEST_F(Png, SmallPictureDecodesToItsPixels)
{
    const std::vector<unsigned char> pixels = pattern(3, 2);
    ASSERT_TRUE(writePng(png, 3, 2, pixels));
    EXPECT_EQ(decoded(3, 2), std::string(pixels.begin(), pixels.end()));
}

// 180,200 bytes of rows: three stored blocks of at most 65,535.
TEST_F(Png, PictureOfSeveralBlocksDecodesToItsPixels)
{
    const std::vector<unsigned char> pixels = pattern(300, 200);
    ASSERT_TRUE(writePng(png, 300, 200, pixels));
    EXPECT_EQ(decoded(300, 200), std::string(pixels.begin(), pixels.end()));
}

TEST_F(Png, UnreadPixelsAreKeptBlack)
{
    ASSERT_TRUE(writePng(png, 2, 1, std::vector<Rgb>{{-1, -1, -1}, {255, 300, 7}}));
    // The length is given because the bytes begin with zeros, which would otherwise end the string
    // at once. The -1 channels come back as 0, and 300 is capped at 255.
    EXPECT_EQ(decoded(2, 1), std::string("\0\0\0\xff\xff\x07", 6));
}

TEST_F(Png, RefusesPixelsOfAnotherSize)
{
    // A 3 by 3 picture needs 27 bytes, but the pattern holds 18.
    EXPECT_FALSE(writePng(png, 3, 3, pattern(3, 2)));
    EXPECT_FALSE(writePng(png, 0, 0, std::vector<unsigned char>{}));
}

TEST(FailedPicturePath, KeepsLettersDigitsDotsAndDashes)
{
    const std::string path = failedPicturePath("Window.Model/On each-background 2");
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "Window.Model_On_each-background_2.png");
    // "/failed-pictures" is 16 characters long, so this compares the last directory of the path.
    EXPECT_EQ(path.substr(0, path.rfind('/')).substr(path.rfind('/') - 16), "/failed-pictures");
}

}  // namespace
