// SPDX-License-Identifier: MIT
// The kit's lines and its JSON.
#include "report.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

namespace {

// Where `what` first stands in text outside the quoted strings in it
// (quoted() writes them, with backslash escapes), from `from` on; npos if
// nowhere.
std::size_t findOutsideQuotes(const std::string& text, const std::string& what,
                              std::size_t from = 0)
{
    // The scan starts at the text's beginning even when `from` is further on: whether a position
    // lies inside quotes depends on every quote before it. `from` only limits where a match may
    // count.
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The byte after a backslash is skipped, so an escaped quote inside a string does not end
        // it.
        if (inQuotes && text[i] == '\\') {
            ++i;
            continue;
        }
        // A quote only flips the state and is not itself compared, so `what` must not begin with
        // one.
        if (text[i] == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && i >= from && text.compare(i, what.size(), what) == 0)
            return i;
    }
    return std::string::npos;
}

// The bytes of one string in quotes as quoted() writes it; the text itself
// where it is something else.
std::string unquoted(const std::string& text)
{
    // The size check keeps a lone quote, which is both first and last, from passing as a string.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return text;
    std::string bytes;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '"')
            return text;  // two strings, or more
        // Here i + 2 >= size means the next byte is the closing quote. A backslash there has
        // nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 2 >= text.size()) {
            bytes += text[i];
            continue;
        }
        const char c = text[++i];
        switch (c) {
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'x':
            // Takes exactly two digits, both before the closing quote. In "\x41", 6 bytes long, i
            // is 2 at the x: 5 < 6 holds, "41" gives A, and i moves to the last digit. With fewer
            // than two, the escape adds nothing. The digits must be hexadecimal, as std::stoi
            // throws where it finds no number.
            if (i + 3 < text.size()) {
                bytes += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            break;
        // An escaped quote or backslash stands for itself.
        default: bytes += c;
        }
    }
    return bytes;
}

// One failure as JSON: the case, expected and seen where it says
// "CASE: expected E, seen S[; WHERE THEY DIFFER]", and its whole line.
std::string failureJson(const std::string& message)
{
    // The whole line goes in whatever its form; the other members are added only where both
    // markers are found outside quotes. So x: expected "a", seen "b"; at byte 0 gives case x,
    // expected a, seen b and difference "at byte 0".
    std::string json = "{\"message\": " + jsonString(message);
    const std::size_t expected = findOutsideQuotes(message, ": expected ");
    // Searched from the first marker on, so that ", seen " in the case's own name is not taken for
    // the separator.
    const std::size_t seen = expected == std::string::npos
                                 ? std::string::npos
                                 : findOutsideQuotes(message, ", seen ", expected);
    if (seen != std::string::npos) {
        const std::size_t from = expected + std::string(": expected ").size();
        const std::size_t seenFrom = seen + std::string(", seen ").size();
        // Without a note this is npos, and the count npos - seenFrom below is still large enough
        // for substr to run to the end of the message.
        const std::size_t note = findOutsideQuotes(message, "; ", seenFrom);
        json += ", \"case\": " + jsonString(message.substr(0, expected)) +
                ", \"expected\": " + jsonString(unquoted(message.substr(from, seen - from))) +
                ", \"seen\": " + jsonString(unquoted(message.substr(seenFrom, note - seenFrom)));
        if (note != std::string::npos)
            json += ", \"difference\": " + jsonString(message.substr(note + 2));
    }
    return json + "}";
}

// A file that cannot be opened leaves the stream failed, so the check after the write catches that
// too. The failure goes to standard error alone and changes no verdict or status.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        std::cerr << "pelk-conformance: could not write " << path << '\n';
}

}  // namespace

std::string jsonString(const std::string& bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            // An escape is six characters and the terminating null, which fits in eight.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// lines_ keeps pointers into blocks_, so it is filled after the move into the member, and blocks_
// must not change afterwards. width_ ends as the longest name, which OnTestEnd relies on for its
// padding.
Report::Report(std::string first, std::vector<std::string> notes, std::vector<ReportBlock> blocks,
               std::string json, std::string target)
    : first_(std::move(first)), notes_(std::move(notes)), blocks_(std::move(blocks)),
      json_(std::move(json)), target_(std::move(target))
{
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        for (const ReportBlock::Line& line : blocks_[i].lines) {
            lines_[line.name] = {i, &line};
            width_ = std::max(width_, line.name.size());
        }
}

void Report::OnTestProgramStart(const ::testing::UnitTest&)
{
    for (const std::string& note : notes_)
        std::cout << note << std::endl;
}

void Report::OnTestStart(const ::testing::TestInfo& info)
{
    // Messages belong to one behaviour: cleared here, gathered by OnTestPartResult, used up in
    // OnTestEnd.
    messages_.clear();
    // Every test that runs must be named in a block: for an unknown name, operator[] would insert
    // a null line pointer, which is followed below.
    const auto& [block, line] = lines_[std::string(info.test_suite_name()) + "." + info.name()];
    // block_ starts as the largest size_t, which no block has as its index, so the first behaviour
    // also prints its heading. A new block starts outside the toolkit's group again.
    if (block != block_) {
        block_ = block;
        inToolkits_ = false;
        if (!blocks_[block].heading.empty())
            std::cout << blocks_[block].heading << std::endl;
    }
    // Printed only on the step from the description's behaviours to the toolkit's, so a block
    // should list the toolkit's together or the line comes again.
    if (line->toolkits && !inToolkits_)
        std::cout << blocks_[block].toolkit
                  << ": left to the toolkit by the description; counted apart, these change no "
                     "verdict:"
                  << std::endl;
    inToolkits_ = line->toolkits;
}

void Report::OnTestPartResult(const ::testing::TestPartResult& result)
{
    if (!result.failed() && !result.skipped())
        return;
    // ADD_FAILURE's message begins "Failed" on a line of its own.
    std::istringstream lines(result.message());
    // Each remaining line becomes a message of its own, and for a failure an entry of its own in
    // the JSON. A failure must therefore fit on one line for failureJson() to split it.
    for (std::string line; std::getline(lines, line);)
        if (line != "Failed" && line != "Skipped" && !line.empty())
            messages_.push_back(line);
}

void Report::OnTestEnd(const ::testing::TestInfo& info)
{
    const std::string name = std::string(info.test_suite_name()) + "." + info.name();
    const ReportBlock::Line& line = *lines_[name].second;
    // Index 1 is the toolkit's. status() reads index 0 alone, which is how the toolkit's failures
    // leave the exit status unchanged.
    Counts& counts = counts_[line.toolkits ? 1 : 0];
    const char* verdict = "PASS";
    if (info.result()->Failed()) {
        verdict = "FAIL";
        ++counts.failed;
    } else if (info.result()->Skipped()) {
        verdict = "SKIP";
        ++counts.notHeld;
    } else {
        ++counts.passed;
    }
    // The subtraction is unsigned and relies on width_ being at least the name's length. With
    // width_ 10, a name of 7 gets 5 blanks.
    std::cout << verdict << "  " << name << std::string(width_ - name.size() + 2, ' ') << line.what;
    // Four letters of verdict and two blanks make the 6, so further messages line up under the
    // behaviour's text.
    const std::string indent(6 + width_ + 2, ' ');
    for (std::size_t i = 0; i < messages_.size(); ++i)
        std::cout << (i == 0 ? ": " : "\n" + indent) << messages_[i];
    std::cout << std::endl;
    verdicts_.push_back({name, line.what, verdict, line.toolkits, messages_});
}

void Report::OnTestProgramEnd(const ::testing::UnitTest&)
{
    const Counts& own = counts_[0];
    const Counts& toolkits = counts_[1];
    std::cout << own.passed << " passed, " << own.failed << " failed, " << own.notHeld
              << " not held";
    if (toolkits.passed + toolkits.failed + toolkits.notHeld)
        std::cout << "; left to the toolkit: " << toolkits.passed << " passed, " << toolkits.failed
                  << " failed, " << toolkits.notHeld << " not held";
    std::cout << std::endl;
    if (!json_.empty())
        writeJson();
}

void Report::writeJson() const
{
    // The keys must match the verdicts OnTestEnd sets; at() throws for any other.
    static const std::map<std::string, const char*> verdicts = {
        {"PASS", "pass"}, {"FAIL", "fail"}, {"SKIP", "not held"}};
    std::ostringstream json;
    // target_ goes in unescaped, so it must already be valid JSON members without a trailing
    // comma.
    json << "{\n  " << target_ << ",\n  \"checking\": " << jsonString(first_)
         << ",\n  \"preflight\": {\"verdict\": \"pass\"},\n  \"behaviours\": [";
    for (std::size_t i = 0; i < verdicts_.size(); ++i) {
        const Verdict& v = verdicts_[i];
        json << (i ? "," : "") << "\n    {\"name\": " << jsonString(v.name)
             << ", \"group\": " << (v.toolkits ? "\"toolkit\"" : "\"description\"")
             << R"(, "verdict": )" << jsonString(verdicts.at(v.verdict)) << R"(, "expected": )"
             << jsonString(v.what) << R"(, "seen": )";
        // "seen" changes its form with the verdict: a fixed string for a pass, the first message
        // (or an empty string) for a skip, and an array of objects for a failure.
        if (v.verdict == "PASS") {
            json << "\"as expected\"";
        } else if (v.verdict == "SKIP") {
            json << jsonString(v.messages.empty() ? "" : v.messages[0]);
        } else {
            json << "[";
            for (std::size_t m = 0; m < v.messages.size(); ++m)
                json << (m ? ", " : "") << failureJson(v.messages[m]);
            json << "]";
        }
        json << "}";
    }
    auto counts = [](const Counts& c) {
        return "{\"passed\": " + std::to_string(c.passed) +
               ", \"failed\": " + std::to_string(c.failed) +
               ", \"not held\": " + std::to_string(c.notHeld) + "}";
    };
    json << "\n  ],\n  \"description\": " << counts(counts_[0])
         << ",\n  \"toolkit\": " << counts(counts_[1]) << "\n}\n";
    writeFile(json_, json.str());
}

// Writes the same leading members as writeJson(), with an empty list of behaviours and no counts,
// so a reader must look at the preflight verdict before the counts. It does not print `first`.
void reportPreflightFailure(const std::string& first, const std::string& diagnosis,
                            const std::string& json, const std::string& target)
{
    std::cout << "FAIL  before any behaviour: " << diagnosis << std::endl;
    if (!json.empty())
        writeFile(json, "{\n  " + target + ",\n  \"checking\": " + jsonString(first) +
                            ",\n  \"preflight\": {\"verdict\": \"fail\", \"diagnosis\": " +
                            jsonString(diagnosis) + "},\n  \"behaviours\": []\n}\n");
}
