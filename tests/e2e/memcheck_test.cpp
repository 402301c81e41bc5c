// SPDX-License-Identifier: MIT
// The real viewer under valgrind's memcheck (ctest -L valgrind, run by
// scripts/ci-checks): no memory error and no definite leak in its own code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/checks.h"
#include "support/viewer_session.h"

namespace {

// The text between <tag> and </tag> from `from` on, or empty.
std::string element(const std::string& xml, const std::string& tag, std::size_t from = 0)
{
    std::size_t start = xml.find("<" + tag + ">", from);
    if (start == std::string::npos)
        return "";
    start += tag.size() + 2;
    return xml.substr(start, xml.find("</" + tag + ">", start) - start);
}

// The errors in memcheck's XML report that belong to the viewer's own code:
// those whose innermost frame outside valgrind's replacement functions
// (malloc, new, memcpy and the like) is in the viewer's binary, which holds
// all of the project's code. The driver's and the loader's are not ours.
std::vector<std::string> errorsInTheViewer(const std::string& xml, const std::string& binary)
{
    std::vector<std::string> found;
    for (std::size_t at = xml.find("<error>"); at != std::string::npos;
         at = xml.find("<error>", at + 1)) {
        const std::string error = xml.substr(at, xml.find("</error>", at) - at);
        std::size_t frame = error.find("<frame>");
        while (frame != std::string::npos &&
               element(error, "obj", frame).find("/vgpreload_") != std::string::npos)
            frame = error.find("<frame>", frame + 1);
        if (frame == std::string::npos)
            continue;
        const std::string innermost = error.substr(frame, error.find("</frame>", frame) - frame);
        if (element(innermost, "obj") != binary)
            continue;
        std::string what = element(error, "what");
        if (what.empty())
            what = element(error, "text");
        found.push_back(element(error, "kind") + ": " + what + " in " + element(innermost, "fn") +
                        " (" + element(innermost, "file") + ":" + element(innermost, "line") + ")");
    }
    return found;
}

}  // namespace

// The real viewer under valgrind's memcheck, every callback exercised, then
// Escape: no memory error and no definite leak in the viewer's code.
TEST(Memcheck, NoErrorInTheViewersOwnCode)
{
    char dir[] = "/tmp/pelk-memcheck-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string xml = std::string(dir) + "/memcheck.xml";
    SessionOptions options;
    options.wrapper = {"valgrind",          "-q",
                       "--xml=yes",         "--xml-file=" + xml,
                       "--leak-check=full", "--show-leak-kinds=definite",
                       "--num-callers=20"};
    options.startTimeoutMs = 180000;  // llvmpipe's code generation is slow under memcheck
    ViewerSession viewer(options);
    ASSERT_EQ(viewer.failure(), "");
    viewer.focus();
    viewer.pointer(100, 100);
    viewer.buttonDown(3);
    viewer.buttonUp(3);
    viewer.buttonDown(1);
    viewer.pointer(110, 105);
    viewer.buttonUp(1);
    for (const char* key : {"a", "Tab", "b", "s", "F1", "F2", "F1", "Left"})
        viewer.tap(key);
    viewer.press("Shift_L");
    viewer.tap("q");
    viewer.release("Shift_L");
    viewer.press("Control_L");
    viewer.press("Alt_L");
    viewer.tap("Insert");
    viewer.release("Alt_L");
    viewer.release("Control_L");
    EXPECT_EQ(viewer.settle(60000),
              "Mouse moved at (100, 100)\nRight button pressed\nRight button lifted at (100, 100)\n"
              "Mouse dragged with left button at (110, 105)\n"
              "Pressed key : a at position : (110,105)\nPressed Tab\n`b' key lifted\n"
              "`s' key lifted\nRepeats disabled\nPressed F2\nRepeats enabled\nPressed Left\n"
              "Pressed key : Q at position : (110,105)\nShift Held\n"
              "Pressed Insert with only Ctrl and Alt\n");
    viewer.tap("Escape");
    EXPECT_TRUE(endsWithStatusZero(viewer, 120000));

    std::ifstream in(xml);
    const std::string report((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    ASSERT_NE(report.find("</valgrindoutput>"), std::string::npos)
        << "no complete report in " << xml;
    char binary[PATH_MAX];
    ASSERT_NE(realpath(viewerPath().c_str(), binary), nullptr);
    const std::vector<std::string> errors = errorsInTheViewer(report, binary);
    for (const std::string& e : errors)
        ADD_FAILURE() << e;
    if (errors.empty() && !HasFailure()) {
        std::remove(xml.c_str());
        rmdir(dir);
    } else {
        std::cout << "memcheck's report: " << xml << "\n";
    }
}
