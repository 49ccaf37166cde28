// The generators' command table: the usage it prints without a command, the refusal of an unknown
// one, and the arguments read before the chosen command writes. Failures run in a child process
// (the generator exits).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/gen_util.hpp"

namespace {

std::string ran;  // what the chosen command saw
void first() { ran = "first"; }
void second() { ran = "second " + std::to_string(gen_util::option("n")); }

int run(std::vector<std::string> args, void (*read)(int, char**) = gen_util::read_options) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return gen_util::run(static_cast<int>(argv.size()), argv.data(), "demo_gen", {{"first", first}, {"second", second}},
                         read);
}

std::string literally(const std::string& text) {  // the regular expression matching exactly `text`
    std::string out;
    for (char c : text) out += std::string(std::string("|.()[]{}*+?^$\\").find(c) != std::string::npos ? "\\" : "") + c;
    return out;
}

TEST(GenUtil, CommandTableFailures) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{"demo_gen"}, "usage: demo_gen first|second --option value ..."},
        {{"demo_gen", "third"}, "unknown command third"},
        {{"demo_gen", "third", "--n"}, "expected --option value, got --n"},  // the arguments are read first
        {{"demo_gen", "second", "--m", "1"}, "missing --n"},
    };
    for (const auto& r : rows)
        EXPECT_EXIT(run(r.args), testing::ExitedWithCode(2), "^" + literally("demo_gen: " + r.message + "\n") + "$")
            << r.message;
}

TEST(GenUtil, CommandTableRunsTheCommandAfterItsReader) {
    EXPECT_EQ(run({"demo_gen", "second", "--n", "7"}), 0);
    EXPECT_EQ(ran, "second 7");
    // A reader of its own takes a form the default one refuses, and the command sees what it read.
    EXPECT_EQ(run({"demo_gen", "second", "9"}, [](int, char** argv) { gen_util::options["n"] = argv[2]; }), 0);
    EXPECT_EQ(ran, "second 9");
}

}  // namespace
