// What the output validators share: their exit codes, whitespace-separated tokens with the line
// each starts on, tokens as a message shows them, and the verdict file. O(size read).
#pragma once

#include <cctype>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

namespace checker_io {

constexpr int accepted = 42, wrong_answer = 43, judge_error = 1;

// Tokens of a stream with the line each one starts on, for the message.
struct token_reader {
    std::istream& in;
    long line = 1;

    // `space`, when given, receives the whitespace before the token (after the last: what ends
    // the stream).
    bool next(std::string& token, std::string* space = nullptr) {
        token.clear();
        if (space) space->clear();
        std::streambuf& buffer = *in.rdbuf();  // byte by byte without a stream sentry per byte
        int c;
        for (; (c = buffer.sgetc()) != EOF && std::isspace(c); buffer.sbumpc()) {
            if (c == '\n') ++line;
            if (space) space->push_back(static_cast<char>(c));
        }
        for (; c != EOF && !std::isspace(c); c = buffer.snextc()) token.push_back(static_cast<char>(c));
        return !token.empty();
    }
};

// A token as the message shows it: cut short, unprintable bytes as '?'.
inline std::string shown(const std::string& token) {
    std::string s;
    for (char c : token.substr(0, 40)) s += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return token.size() > 40 ? s + "..." : s;
}

// The feedback folder; `prefix` starts the line of a judge error about it.
struct feedback {
    std::string dir, prefix;

    // A verdict the judge cannot read about is a judge error, not a verdict.
    int verdict(int code, const std::string& message) const {
        std::ofstream out(dir + "/judgemessage.txt");
        if (!(out << message << '\n' << std::flush)) {  // a full disk shows on the flush
            std::fprintf(stderr, "%scannot write %s/judgemessage.txt\n", prefix.c_str(), dir.c_str());
            return judge_error;
        }
        return code;
    }
};

}  // namespace checker_io
