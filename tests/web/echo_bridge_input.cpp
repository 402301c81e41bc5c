// SPDX-License-Identifier: MIT
// The bridge's input half: a ViewerUnderTest seen as the tables' CaseInput.
#include "echo_bridge.h"

#include "support/viewer_under_test.h"

namespace {

// Each call passes straight through to the viewer with its arguments unchanged, and settle's text
// comes back as it is, so the adapter keeps no input state of its own.
class Input : public CaseInput {
public:
    explicit Input(ViewerUnderTest& viewer) : viewer_(viewer) {}
    void pointer(int x, int y) override { viewer_.pointer(x, y); }
    void press(const char* keysym) override { viewer_.press(keysym); }
    void release(const char* keysym) override { viewer_.release(keysym); }
    void tap(const char* keysym) override { viewer_.tap(keysym); }
    void buttonDown(unsigned button) override { viewer_.buttonDown(button); }
    void buttonUp(unsigned button) override { viewer_.buttonUp(button); }
    std::string settle(int timeoutMs) override { return viewer_.settle(timeoutMs); }

private:
    // Borrowed, so the viewer must outlive this adapter.
    ViewerUnderTest& viewer_;
};

}  // namespace

// The caller owns only the adapter; destroying it leaves the viewer as it was.
std::unique_ptr<CaseInput> caseInputOf(ViewerUnderTest& viewer)
{
    return std::make_unique<Input>(viewer);
}
