// SPDX-License-Identifier: MIT
// A stand-in for the kit's own test: the echo held back until the program
// ends, as printf without fflush holds it in a pipe. prepareEcho()
// (wrapped) gives the console stream a buffer that ignores flushes.
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

namespace {

// Keeps every byte until it goes at exit, whatever flush is asked for.
class HeldBack : public std::streambuf {
public:
    HeldBack() : own_(std::cout.rdbuf(this)) {}
    ~HeldBack() override
    {
        std::cout.rdbuf(own_);
        std::fwrite(held_.data(), 1, held_.size(), stdout);
        std::fflush(stdout);
    }
    HeldBack(const HeldBack&) = delete;
    HeldBack& operator=(const HeldBack&) = delete;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        held_.append(s, std::size_t(n));
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            held_ += traits_type::to_char_type(c);
        return c;
    }

private:
    std::streambuf* own_;
    std::string held_;
};

}  // namespace

// The linker's name for the wrapped prepareEcho().
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" void __wrap__Z11prepareEchov()
{
    static HeldBack held;  // ended at exit, after the last echo
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
