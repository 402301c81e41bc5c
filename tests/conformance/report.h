// SPDX-License-Identifier: MIT
// What the kit prints instead of GoogleTest's output, and the same as JSON
// for a grading script: one line for each behaviour, PASS, FAIL with what
// was expected and what was seen, or SKIP where it is not held; the
// toolkit's own behaviour in a group of its own, counted apart.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The behaviours of one target, or of a page in one engine.
struct ReportBlock {
    std::string heading;  // where the kit runs several targets; else empty
    std::string toolkit;  // whose the toolkit's own behaviour is: "freeglut on X11"
    struct Line {
        std::string name;  // "Suite.Name", as GoogleTest runs it
        std::string what;
        bool toolkits;  // the toolkit's own, counted apart
    };
    std::vector<Line> lines;
};

class Report : public ::testing::EmptyTestEventListener {
public:
    // first: the line on what is checked, and how (printed before the
    // first look, and written into the JSON); notes: lines after it. json: a file to write
    // as well, or empty; target: what it says the target is, as JSON
    // members ("\"path\": ...").
    Report(std::string first, std::vector<std::string> notes, std::vector<ReportBlock> blocks,
           std::string json, std::string target);

    void OnTestProgramStart(const ::testing::UnitTest&) override;
    void OnTestStart(const ::testing::TestInfo& info) override;
    void OnTestPartResult(const ::testing::TestPartResult& result) override;
    void OnTestEnd(const ::testing::TestInfo& info) override;
    void OnTestProgramEnd(const ::testing::UnitTest&) override;

    // 0 if none of the description's behaviours failed, else 1.
    int status() const { return counts_[0].failed ? 1 : 0; }

private:
    struct Counts {
        int passed = 0, failed = 0, notHeld = 0;
    };
    struct Verdict {
        std::string name, what, verdict;
        bool toolkits;
        std::vector<std::string> messages;
    };
    void writeJson() const;

    std::string first_;
    std::vector<std::string> notes_;
    std::vector<ReportBlock> blocks_;
    std::string json_, target_;
    std::map<std::string, std::pair<std::size_t, const ReportBlock::Line*>> lines_;
    std::size_t width_ = 0;
    std::size_t block_ = std::size_t(-1);  // of the last behaviour run
    bool inToolkits_ = false;              // the last behaviour run was the toolkit's
    std::vector<std::string> messages_;
    std::vector<Verdict> verdicts_;
    Counts counts_[2];  // the description's, the toolkit's
};

// A first look's failure, as its one line after the first, and the JSON
// file with it alone.
void reportPreflightFailure(const std::string& first, const std::string& diagnosis,
                            const std::string& json, const std::string& target);

// A JSON string of bytes: each byte above 0x7f as the code point of its
// value, control bytes escaped.
std::string jsonString(const std::string& bytes);
