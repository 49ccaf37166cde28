// checktestdata as built: per command and test command, data it accepts, data it rejects with the
// place named (data line:column, the command and its place in the program), and broken programs
// (status 2 with the program's line:column); exact arithmetic at its edges, regular expressions,
// -w, and the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/process.hpp"
#include "tests/support/testing.hpp"

namespace fs = std::filesystem;

namespace {

// This process's folder for programs and data files, removed when it ends.
const fs::path& scratch() {
    // The process id keeps test processes that run at the same time out of each other's files. The
    // destructor uses the error_code overload, so a failed removal does not throw while the
    // process is ending.
    struct owned {
        fs::path dir = fs::temp_directory_path() / ("ctd-test-" + std::to_string(getpid()));
        owned() { fs::create_directories(dir); }
        ~owned() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    };
    // Built on the first call and destroyed at normal process exit, so each test in this process
    // shares one folder.
    static const owned folder;
    return folder.dir;
}

// Runs one program text on one data text, given as standard input. Each call overwrites the same
// p.ctd, so calls must not overlap within a process; the fixed name also lets rows expect places
// such as "p.ctd:1:8". The program's path is appended after the options in args, which is why args
// is taken by value.
support::process_outcome check(const std::string& program, const std::string& data, std::vector<std::string> args = {}) {
    const std::string file = (scratch() / "p.ctd").string();
    support::write_file(file, program);
    args.push_back(file);
    support::run_options opt;
    opt.args = args;
    // A run that hangs is killed at this cap and then fails its status check, so the suite goes
    // on.
    opt.wall_limit = 60;
    return support::run(testing_support::bin("checktestdata"), data, opt);
}

// One case of a table. The program is a borrowed pointer, so a text built at run time must outlive
// the expect_rows call, as deep does in BrokenPrograms.
struct row {
    const char* program;
    std::string data;
    int status;           // 0 accepted, 1 rejected, 2 a broken program
    const char* message;  // a part of standard error; "" for none expected
};

// Runs each row in a fresh process, so no variable carries over from one row to the next. The
// checks are EXPECT ones: a failing row is reported with its program and data, and the rows after
// it still run.
void expect_rows(const std::vector<row>& rows, const std::vector<std::string>& args = {}) {
    for (const row& r : rows) {
        const auto got = check(r.program, r.data, args);
        EXPECT_TRUE(got.exited(r.status)) << r.program << "\n on \"" << r.data << "\": " << got.describe() << "\n" << got.err;
        // An empty message is found at position 0 in whatever text there is, so this check alone
        // says nothing for such rows; the next one requires silence from accepted data.
        EXPECT_NE(got.err.find(r.message), std::string::npos) << r.program << "\n on \"" << r.data << "\": " << got.err;
        if (r.status == 0) {
            EXPECT_EQ(got.err, "") << r.program;
        }
    }
}

TEST(Checktestdata, SpaceNewlineEof) {
    // Lines and columns count from 1, and a consumed newline moves the place to the next line: on
    // "\n5" the 5 stands at 2:1. Expected messages that end in "at " stop there because the path
    // of the scratch folder follows.
    expect_rows({
        {"SPACE NEWLINE", " \n", 0, ""},
        {"SPACE", "\t", 1, "data 1:1: expected a space, found a tab (SPACE at "},
        {"NEWLINE", "\r\n", 1, "data 1:1: expected a newline, found a carriage return"},
        {"INT(0,9)", "5\n", 1, "data 1:2: expected end of data, found a newline (EOF at "},  // the implicit EOF
        {"INT(0,9) EOF", "5", 0, ""},
        {"NEWLINE EOF INT(0,9)", "\n5", 1, "data 2:1: expected end of data, found '5' (EOF at "},
        {"", "", 0, ""},
        {"", "x", 1, "data 1:1: expected end of data"},
    });
}

TEST(Checktestdata, Int) {
    // This is 2^200 in decimal. Its last digit is 6, so putting a 7 there gives 2^200 + 1, the
    // nearest integer outside the bound, and with a minus the nearest one below the lower bound.
    const std::string two_200 = "1606938044258990275541962092341162602522202993782792835301376";
    // Bounds are inclusive and an integer has one spelling, so -0, 05 and +5 are rejected even
    // where the value would fit. INT takes the longest integer and leaves the rest: on "1.5" it
    // reads 1, and the implicit EOF then fails at column 2. Bounds are evaluated when the command
    // is reached, so in the last row x[0] is 2 and the second maximum is 3.
    expect_rows({
        {"INT(-5,5)", "-5", 0, ""},
        {"INT(-5,5)", "0", 0, ""},
        {"INT(-5,5)", "-0", 1, "data 1:1: -0 is not an integer"},
        {"INT(-5,5)", "05", 1, "leading zero"},
        {"INT(-5,5)", "+5", 1, "data 1:1: expected an integer, found '+'"},
        {"INT(-5,5)", "", 1, "expected an integer, found end of data"},
        {"INT(-5,5)", "6", 1, "data 1:1: integer 6 above the maximum 5 (INT at "},
        {"INT(-5,5)", "-6", 1, "integer -6 below the minimum -5"},
        {"INT(0,9)", "1.5", 1, "data 1:2: expected end of data, found '.'"},
        {"INT(1,3,x) ASSERT(x==2)", "2", 0, ""},
        // Arbitrary size: both ends of a bound beyond 64 bits, and one past each.
        {"INT(-2^200, 2^200)", two_200, 0, ""},
        {"INT(-2^200, 2^200)", "-" + two_200, 0, ""},
        {"INT(-2^200, 2^200)", two_200.substr(0, two_200.size() - 1) + "7", 1, "above the maximum"},
        {"INT(-2^200, 2^200)", "-" + two_200.substr(0, two_200.size() - 1) + "7", 1, "below the minimum"},
        {"INT(0, 10^18) SPACE INT(0, 2^63-1) SPACE INT(-2^63, 0)", "1000000000000000000 9223372036854775807 -9223372036854775808", 0, ""},
        {"INT(0, 2^63-1)", "9223372036854775808", 1, "above the maximum 9223372036854775807"},
        {"INT(0, 1e3)", "1000", 0, ""},  // a float bound
        {"INT(1, 2, x[0]) SPACE INT(1, x[0] + 1)", "2 3", 0, ""},
    });
}

TEST(Checktestdata, FloatAndFloatp) {
    // Several values here would round to their bound in a double: 1.00000000000000000000000000001
    // would become 1 and pass, so these rows hold only with exact decimals. As with INT, a valid
    // prefix is consumed and the rest left over: "1." and "1e" both read 1 and fail at column 2. A
    // zero is accepted with a huge exponent, a nonzero number is not. FLOATP counts decimals as
    // written, so "1.50" has two although its value needs one, and in scientific notation it
    // counts those before the exponent.
    expect_rows({
        {"FLOAT(0,1)", "1.0", 0, ""},
        {"FLOAT(0,1)", "0.99999999999999999999999999999", 0, ""},
        {"FLOAT(0,1)", "1.00000000000000000000000000001", 1, "data 1:1: float 1.00000000000000000000000000001 above the maximum 1"},
        // Bounds and data are exact decimals: 0.1 is 0.1, not a binary neighbour of it.
        {"FLOAT(0.1, 0.2)", "0.1", 0, ""},
        {"FLOAT(0.1, 0.2)", "0.2000", 0, ""},
        {"FLOAT(0.1, 0.2)", "0.09999999999999999999", 1, "below the minimum 0.1"},
        {"FLOAT(-1e-30, 1e-30)", "1e-30", 0, ""},
        {"FLOAT(-1e-30, 1e-30)", "-1.0000000000000000001e-30", 1, "below the minimum"},
        {"FLOAT(-1,1)", "-0.0", 0, ""},
        {"FLOAT(-1,1)", "1E-1", 0, ""},
        {"FLOAT(-1,1)", "1.5e+0", 1, "above the maximum 1"},
        {"FLOAT(-1,1)", "5", 1, "float 5 above"},
        {"FLOAT(-1,1)", ".5", 1, "expected a float, found '.'"},
        {"FLOAT(-1,1)", "1.", 1, "data 1:2: expected end of data, found '.'"},
        {"FLOAT(-1,1)", "1e", 1, "data 1:2: expected end of data"},
        {"FLOAT(0,1)", "0e99999999999", 0, ""},
        {"FLOAT(0,1)", "1e-99999999999", 1, "exponent"},
        {"FLOAT(0,10,x,FIXED)", "1e0", 1, "scientific notation where fixed notation is required"},
        {"FLOAT(0,10,x,SCIENTIFIC)", "1.0", 1, "fixed notation where scientific notation is required"},
        {"FLOAT(0,10,SCIENTIFIC)", "1.0e0", 0, ""},
        {"FLOAT(0,10,x) ASSERT(x == 2.5 && x > 2)", "2.50", 0, ""},
        {"FLOATP(0,10,1,2)", "1.5", 0, ""},
        {"FLOATP(0,10,1,2)", "1.50", 0, ""},
        {"FLOATP(0,10,1,2)", "1", 1, "float with 0 decimals, not in [1, 2]"},
        {"FLOATP(0,10,1,2)", "1.505", 1, "float with 3 decimals, not in [1, 2]"},
        {"FLOATP(0,100,0,2,x,SCIENTIFIC)", "1.5e1", 0, ""},
        {"FLOATP(0,100,0,2,x,SCIENTIFIC)", "15e0", 1, "exactly one nonzero digit before the decimal point"},
        {"FLOATP(0,100,0,2,x,SCIENTIFIC)", "0.5e1", 1, "exactly one nonzero digit"},
        {"FLOATP(0,1,-1,2)", "0.5", 2, "is not in [0, 4294967295]"},
    });
}

TEST(Checktestdata, StringsAndEscapes) {
    // Raw literals hand the backslashes to checktestdata untouched, so its own escape rules are
    // tested and not those of C++. An octal escape ends after three digits: \101 is A, \102 is B,
    // \061 is 1, and the 9 after it is an ordinary character, which gives AB19. A mismatch is
    // placed at the first differing character, column 3 for "abd", not at the start of the string.
    // In the last row the quotes inside the comment open no string, and the comment ends with its
    // line.
    expect_rows({
        {R"~(STRING("ab\n"))~", "ab\n", 0, ""},
        {R"~(STRING("abc"))~", "abd", 1, "data 1:3: expected \"abc\", found 'd'"},
        {R"~(STRING("\101\102\0619"))~", "AB19", 0, ""},
        {R"~(STRING("\t\r\b\"\\"))~", "\t\r\b\"\\", 0, ""},
        {"STRING(\"a\\\nb\")", "ab", 0, ""},  // an escaped newline continues the line
        {R"~(STRING("\q"))~", "\\q", 0, ""},    // any other escape is a backslash
        {R"~(STRING(""))~", "", 0, ""},
        {R"~(STRING("abc") # a comment "with a string"
            NEWLINE)~", "abc\n", 0, ""},
    });
}

TEST(Checktestdata, Regex) {
    // For (a|ab)(c|bcd) on "abcd", taking ab first reaches only "abc", while a followed by bcd
    // covers all four characters, and the longer match must win. An upper repeat count stops the
    // match: x{2,3} takes three of four x and EOF fails at column 4, whereas too few x is a failed
    // match reported at its start. A dollar holds at the end of the data but not before a final
    // newline. In []a-c-] the first ] and the last - are literal. Malformed patterns give status
    // 2, since the program is at fault and not the data.
    expect_rows({
        {R"~(REGEX("[a-z]+", s) ASSERT(s == "abc"))~", "abc", 0, ""},
        {R"~(REGEX("a|ab", s) ASSERT(s == "ab"))~", "ab", 0, ""},  // the longest match, not the first branch
        {R"~(REGEX("(a|ab)(c|bcd)", s) ASSERT(s == "abcd"))~", "abcd", 0, ""},
        {R"~(REGEX("a.b"))~", "a\nb", 0, ""},  // . matches a newline
        {R"~(REGEX("[^\n]*", s) NEWLINE ASSERT(STRLEN(s) == 3))~", "abc\n", 0, ""},
        {R"~(REGEX("x{2,3}"))~", "xx", 0, ""},
        {R"~(REGEX("x{2,3}"))~", "xxxx", 1, "data 1:4: expected end of data"},
        {R"~(REGEX("x{2,3}"))~", "x", 1, "data 1:1: no match for the regular expression"},
        {R"~(REGEX("x{2}y{1,}z{0,1}"))~", "xxyyy", 0, ""},
        {R"~(REGEX("[[:digit:]]+[[:alpha:]][[:space:]]"))~", "12a\t", 0, ""},
        {R"~(REGEX("[]a-c-]+"))~", "]ab-c", 0, ""},
        {R"~(REGEX("[^a-c]"))~", "b", 1, "no match"},
        {R"~(REGEX("^a$"))~", "a", 0, ""},
        {R"~(REGEX("a$") NEWLINE)~", "a\n", 1, "no match"},
        {R"~(REGEX("\\\\"))~", "\\", 0, ""},    // a literal backslash, escaped twice
        {R"~(REGEX("a\\.b"))~", "a.b", 0, ""},  // \. is a dot
        {R"~(REGEX("a\\.b"))~", "axb", 1, "no match"},
        {R"~(REGEX("(ab)*c?", s) ASSERT(s == ""))~", "", 0, ""},
        {R"~(REGEX("a{,2}"))~", "a{,2}", 0, ""},  // not an interval: literal
        {R"~(SET(p = "[0-9]+") REGEX(p) SPACE REGEX(p))~", "12 34", 0, ""},
        {R"~(REGEX("(a"))~", "a", 2, "bad regular expression \"(a\": unmatched ("},
        {R"~(REGEX("[a"))~", "a", 2, "unmatched ["},
        {R"~(REGEX("[[:nope:]]"))~", "a", 2, "unknown class"},
        {R"~(REGEX("a{3,2}"))~", "a", 2, "m < n"},
        {R"~(REGEX(1))~", "1", 2, "REGEX needs a string, not integer"},
    });
    // Patterns that backtracking matchers take exponential time on: here linear in the data.
    const std::string as(200000, 'a');
    // On (a?){30}a{30} with thirty a, each optional a must finally match nothing, which a
    // backtracking matcher may find only after about 2^30 attempts. Such a matcher would run into
    // the wall limit set in check. The last row counts 200000 letters and the newline, hence
    // 200001.
    expect_rows({
        {R"~(REGEX("(a*)*b"))~", as, 1, "no match"},
        {R"~(REGEX("(a|aa)*"))~", as, 0, ""},
        {R"~(REGEX("(a?){30}a{30}"))~", std::string(30, 'a'), 0, ""},
        {R"~(REGEX(".*", s) ASSERT(STRLEN(s) == 200001))~", as + "\n", 0, ""},
    });
    // A pattern whose DFA has 2^13 states, on data that visits them all: the states built are
    // dropped as they pile up, and the match stays right.
    std::string ab;
    // The generator starts from a fixed value, so the text is the same in each run. Unsigned
    // arithmetic wraps at 2^32 by definition, and bit 16 is used because the lowest bits of such a
    // generator repeat after short periods.
    for (unsigned x = 1; ab.size() < 100000; x = x * 1103515245u + 12345u) ab += (x >> 16) & 1 ? 'a' : 'b';
    // The pattern needs an a followed by exactly twelve more characters, so the whole text matches
    // only if the thirteenth character from the end is an a.
    ab[ab.size() - 13] = 'a';
    std::string ends_b = ab;
    // With a b there the whole text cannot match, but a shorter prefix still does. The failure is
    // therefore the implicit EOF after that prefix, not a missing match.
    ends_b[ab.size() - 13] = 'b';
    expect_rows({{R"~(REGEX("(a|b)*a(a|b){12}"))~", ab, 0, ""}, {R"~(REGEX("(a|b)*a(a|b){12}"))~", ends_b, 1, "expected end of data"}});
}

TEST(Checktestdata, AssertSetUnsetAndArithmetic) {
    // Division truncates toward zero and the remainder takes the sign of the dividend: -7/2 is -3
    // and -7%2 is -1. The assignments of one SET run from left to right, so b is 1024/3 = 341.
    // Power binds tighter than the unary minus and groups from the right: -2^2 is -4 and 2^3^2 is
    // 2^9 = 512. In x%2 == 0 && ... || x == 9 the && binds first, so 9 passes and 7 fails. A false
    // assertion is status 1, the data's fault; an expression that cannot be evaluated is status 2,
    // the program's fault.
    expect_rows({
        {"SET(a = 2^10, b = a/3, c = -7/2, d = -7%2, e = 7%-2) ASSERT(b == 341 && c == -3 && d == -1 && e == 1)", "", 0, ""},
        {"SET(x = 1/3.0) ASSERT(x*3 == 1 && x != 0.3333333333333333333333)", "", 0, ""},  // exact
        {"ASSERT(-2^2 == -4 && 2^3^2 == 512 && (1+2)*3 == 9 && 10-2-3 == 5 && 2*3%4 == 2)", "", 0, ""},
        {"ASSERT(2 == 2.0 && 1 < 1.5 && \"abc\" < \"abd\" && \"ab\" < \"abc\" && \"b\" > \"abc\")", "", 0, ""},
        {"ASSERT(2^200 / 2^199 == 2 && 10^30 % 7 == 1 && 1.5^2 == 2.25 && 0.5^0 == 1)", "", 0, ""},
        {"INT(0,9,x) ASSERT(x%2 == 0 && !(x > 6) || x == 9)", "4", 0, ""},
        {"INT(0,9,x) ASSERT(x%2 == 0 && !(x > 6) || x == 9)", "9", 0, ""},
        {"INT(0,9,x) NEWLINE\nASSERT(x%2 == 0 && !(x > 6) || x == 9)", "7\n", 1, "data 2:1: assertion failed (ASSERT at "},
        {"INT(0,9,x) ASSERT((x) < 5)", "4", 0, ""},
        {"INT(0,9,x) ASSERT(((x < 5)))", "4", 0, ""},
        {"INT(0,9,x) ASSERT((x + 1) * 2 < 20 && (x < 8 || (x > 100)))", "4", 0, ""},
        {"SET(x = 1) UNSET(x) ASSERT(x == 1)", "", 2, ":1:28: variable x is not set"},
        {"SET(a[1,2] = 3, m[\"k\"] = 4) ASSERT(a[1,2] == 3 && m[\"k\"] == 4 && a[1,2.0] == 3) ASSERT(a[2,1] == 3)", "", 2,
         "variable a[2,1] is not set"},
        {"ASSERT(2^-1 == 0)", "", 2, "exponent -1 is negative or too large"},
        {"ASSERT(2^(2^40) > 0)", "", 2, "result of ^ too large"},
        {"ASSERT(1^(2^40) == 1)", "", 0, ""},
        {"ASSERT(1/0 == 1)", "", 2, "division by zero"},
        {"ASSERT(1.0/0 == 1)", "", 2, "division by zero"},
        {"ASSERT(\"a\" + 1 == 1)", "", 2, "operator + needs numbers, not string and integer"},
        {"ASSERT(1.5 % 1 == 0)", "", 2, "operator % needs integers"},
        {"ASSERT(\"a\" == 1)", "", 2, "cannot compare string with integer"},
        {"ASSERT(STRLEN(5) == 1)", "", 2, "STRLEN needs a string"},
    });
}

// Integers are machine words until a result leaves int64, then GMP's: every step across 2^63 both
// ways, and equal values in either form equal as numbers and as array indices.
TEST(Checktestdata, MachineWordEdges) {
    // The square of 3037000499 is the largest that fits in a signed 64-bit word, and 3037000500 is
    // the first whose square does not. Dividing -2^63 by -1 gives 2^63, which overflows such a
    // word, so this quotient and its remainder need care of their own. Values that grow large and
    // shrink back must behave like plain ones: 10^20 / 10^19 serves as index 10 and as a repeat
    // count of ten, and 10^20 - 10^20 + 5 is a duplicate of 5 for UNIQUE.
    expect_rows({
        {"SET(m = 9223372036854775807) ASSERT(m + 1 == 9223372036854775808 && m + 1 - 1 == m && -m - 1 == -9223372036854775808)", "", 0, ""},
        {"SET(n = -9223372036854775808) ASSERT(n / -1 == 9223372036854775808 && n % -1 == 0 && -n == 9223372036854775808 && "
         "n - 1 == -9223372036854775809 && -(-n) == n)", "", 0, ""},
        {"ASSERT(3037000500 * 3037000500 == 9223372037000250000 && 3037000499 * 3037000499 == 9223372030926249001)", "", 0, ""},
        {"ASSERT((-2)^63 == -9223372036854775808 && 2^63 == 9223372036854775808 && 2^62 == 4611686018427387904 && "
         "(-3)^39 == -4052555153018976267 && (-1)^(2^40 + 1) == -1 && 0^0 == 1)", "", 0, ""},
        {"ASSERT(10^19 > 9223372036854775807 && -10^19 < -9223372036854775808 && 10^19 > 1.5 && "
         "9223372036854775807 < 9223372036854775807.5 && -10^19 < -9.9e18)", "", 0, ""},
        {"ASSERT(10^20 / 10^19 == 10 && 10^20 % (10^19 + 7) == 9999999999999999937 && (10^20 - 10^20) * 5 == 0)", "", 0, ""},
        {"SET(x[10^20 / 10^19] = 1, a[0] = 10^20 - 10^20 + 5, a[1] = 5) ASSERT(x[10] == 1 && !UNIQUE(a) && INARRAY(5, a))", "", 0, ""},
        {"INT(-9223372036854775809, 9223372036854775808, x) SPACE INT(-9223372036854775809, 9223372036854775808, y) "
         "ASSERT(x + y == -1 && x == 9223372036854775808)", "9223372036854775808 -9223372036854775809", 0, ""},
        {"INT(0, 9223372036854775807) SPACE INT(0, 999999999999999999)", "9223372036854775807 999999999999999999", 0, ""},
        {"INT(0, 9223372036854775807)", "9223372036854775808", 1, "above the maximum 9223372036854775807"},
        {"INT(-999999999999999999, 0)", "-1000000000000000000", 1, "below the minimum -999999999999999999"},
        {"ASSERT(9223372036854775807 % 0 == 1)", "", 2, "division by zero"},
        {"REP(10^20 / 10^19) SPACE END", "          ", 0, ""},
    });
}

TEST(Checktestdata, Loops) {
    // The separator is read between rounds and not after the last. In "0 1  2" it takes the blank
    // at column 4, so the next INT meets the one at column 5. After REPI the counter equals the
    // count. Counts run from 0 to 2^32 - 1, and -1 and 2^32 lie one step outside. MATCH looks at
    // the next character without consuming it, so a loop body must read something itself or the
    // loop would not advance.
    expect_rows({
        {"INT(0,5,n) NEWLINE REPI(i, n, SPACE) INT(i, i) END NEWLINE ASSERT(i == n)", "3\n0 1 2\n", 0, ""},
        {"INT(0,5,n) NEWLINE REPI(i, n, SPACE) INT(i, i) END NEWLINE", "3\n0 1  2\n", 1,
         "data 2:5: expected an integer, found a space (INT at "},
        {"INT(0,5,n) NEWLINE REPI(i, n, SPACE) INT(i, i) END NEWLINE", "3\n0 2 1\n", 1, "data 2:3: integer 2 above the maximum 1"},
        {"REP(0) INT(0,0) END", "", 0, ""},
        {"REP(2, NEWLINE) STRING(\"x\") END", "x\nx", 0, ""},
        {"REP(-1) END", "", 2, "REP count -1 is not in [0, 4294967295]"},
        {"REP(2^32) END", "", 2, "not in [0, 4294967295]"},
        {"REP(1.5) END", "", 2, "REP count 1.5 is not an integer"},
        {"REPI(a[2], 3) END ASSERT(a[2] == 3)", "", 0, ""},
        {"WHILEI(i, !ISEOF, SPACE) INT(0,9,x[i]) END ASSERT(i == 3 && x[2] == 3)", "1 2 3", 0, ""},
        {"WHILE(!MATCH(\"\\n\")) INT(0,9) SPACE END NEWLINE", "1 2 \n", 0, ""},
        {"WHILE(!MATCH(\"\\n\")) INT(0,9) SPACE END NEWLINE", "1 2\n", 1, "data 1:4: expected a space, found a newline"},
        {"WHILEI(i, i < 3) END ASSERT(i == 3)", "", 0, ""},  // the counter is set before each test
        {"SET(i = 0) WHILE(i < 3) SET(i = i + 1) END ASSERT(i == 3)", "", 0, ""},
        {"WHILE(MATCH(\"ab\")) REGEX(\"[ab]\") END", "abba", 0, ""},
        {"INT(0,1,t) IF(t == 0) SPACE ELSE NEWLINE END", "0 ", 0, ""},
        {"INT(0,1,t) IF(t == 0) SPACE ELSE NEWLINE END", "1\n", 0, ""},
        {"INT(0,1,t) IF(t == 0) SPACE ELSE NEWLINE END", "1 ", 1, "data 1:2: expected a newline, found a space (NEWLINE at"},
        {"INT(0,1,t) IF(t == 0) SPACE END", "1", 0, ""},
    });
}

TEST(Checktestdata, TestCommands) {
    // UNIQUE over two arrays compares pairs taken at the same index: (1,2), (2,1), (1,3) are
    // distinct although x holds 1 twice. Repeating (1,2) fails at 4:1, the place reached after
    // three full lines.
    const char* pairs = "REPI(i, 3) INT(0,9,x[i]) SPACE INT(0,9,y[i]) NEWLINE END ASSERT(UNIQUE(x, y))";
    // Arrays whose index sets differ are not UNIQUE together, in either order, while an array that
    // was never set is. INARRAY must follow later changes: after x[0] goes from 5 to 6 the 5 is
    // gone, but when x[1] also holds 5, overwriting x[0] leaves it found. In the row with index
    // 1000, the loop sets x[1] to x[1000] to 0 up to 999, so x[1000] becomes 999, and x[0] and
    // x[2] are both 1.
    expect_rows({
        {pairs, "1 2\n2 1\n1 3\n", 0, ""},
        {pairs, "1 2\n2 1\n1 2\n", 1, "data 4:1: assertion failed"},
        {"REPI(i, 3) INT(0,9,x[i]) SPACE END ASSERT(UNIQUE(x))", "1 2 3 ", 0, ""},
        {"REPI(i, 3) INT(0,9,x[i]) SPACE END ASSERT(UNIQUE(x))", "1 2 1 ", 1, "assertion failed"},
        {"SET(x[1] = 1, x[2] = 2, y[1] = 1, y[3] = 2) ASSERT(!UNIQUE(x, y))", "", 0, ""},  // other indices
        {"SET(x[1] = 1, y[1] = 1, y[2] = 2) ASSERT(!UNIQUE(x, y) && !UNIQUE(y, x))", "", 0, ""},
        {"ASSERT(UNIQUE(x))", "", 0, ""},
        // Elements at far, negative, late-filled and huge indices or values, and values far apart.
        {"SET(x[1000] = 7, x[0] = 1) REPI(i, 1000) SET(x[i + 1] = i) END ASSERT(x[1000] == 999 && x[0] == 1 && !UNIQUE(x))", "", 0, ""},
        {"SET(x[0] = 1, x[1] = 10^12, x[2] = -10^12) ASSERT(UNIQUE(x)) SET(x[3] = 10^12) ASSERT(!UNIQUE(x))", "", 0, ""},
        {"SET(x[0] = 10^30, x[1] = 10^30 + 1) ASSERT(UNIQUE(x)) SET(x[2] = 10^30) ASSERT(!UNIQUE(x))", "", 0, ""},
        {"SET(x[-1] = 1, y[-1] = 2, x[10^20] = 3, y[10^20] = 3) ASSERT(UNIQUE(x, y) && x[-1] == 1 && x[10^20] == 3)", "", 0, ""},
        {"SET(x[0] = 5) ASSERT(INARRAY(5, x) && INARRAY(5.0, x) && !INARRAY(6, x)) SET(x[0] = 6) ASSERT(!INARRAY(5, x) && INARRAY(6, x))", "", 0, ""},
        {"SET(x[0] = 5, x[1] = 5) ASSERT(INARRAY(5, x)) SET(x[0] = 1) ASSERT(INARRAY(5, x)) UNSET(x) ASSERT(!INARRAY(5, x))", "", 0, ""},
        {"SET(s[0] = \"ab\") ASSERT(INARRAY(\"ab\", s) && !INARRAY(\"a\", s) && STRLEN(s[0]) == 2 && STRLEN(\"\") == 0)", "", 0, ""},
        {"ASSERT(MATCH(\"xyz\")) STRING(\"y\") ASSERT(ISEOF && !MATCH(\"y\"))", "y", 0, ""},
        {"ASSERT(MATCH(\"xyz\"))", "a", 1, "data 1:1: assertion failed"},
        {"ASSERT(MATCH(1))", "1", 2, "MATCH needs a string"},
    });
}

TEST(Checktestdata, BrokenPrograms) {
    // Ten thousand open parentheses must end in a message and status 2. A parser that recursed for
    // each of them without a bound could exhaust its stack, and a crash would not pass as exit 2.
    std::string deep = "ASSERT(";
    for (int i = 0; i < 10000; ++i) deep += "(";
    deep += "1";
    // Places here are in the program and not in the data. An early end is placed just past the
    // last character: "INT(1,2" has seven, so the error is at 1:8. For a block left open the
    // message also names where it began.
    expect_rows({
        {"INT(1,2", "1", 2, "p.ctd:1:8: expected ')', found end of program"},
        {"INT(1,2)\n  FOO", "1", 2, "p.ctd:2:3: unknown command 'FOO'"},
        {"REP(2) SPACE", "  ", 2, "expected END of the REP at 1:1, found end of program"},
        {"SPACE END", " ", 2, ":1:7: unexpected 'END' without a block"},
        {"x", "", 2, "1:1: expected a command, found 'x'"},
        {"STRING(\"abc)", "", 2, "1:8: unterminated string"},
        {"INT(0, 1, X)", "", 2, "expected a variable name, found 'X'"},
        {"INT(0, 1) @", "", 2, "1:11: unexpected character '@'"},
        {"SET(x == 1)", "", 2, "expected '='"},
        {"SET(1x = 1)", "", 2, "unexpected 'x' after a number"},
        {"ASSERT(1)", "", 2, "expected a comparison"},
        {"FLOAT(0, 1, x, FOO)", "", 2, "expected FIXED or SCIENTIFIC"},
        {"STRING(\"\\777\")", "", 2, "octal escape above"},
        {deep.c_str(), "", 2, "nested more than"},
    });
}

TEST(Checktestdata, WhitespaceOk) {
    const char* p = "INT(0,9) SPACE INT(0,9) NEWLINE INT(0,9) NEWLINE";
    // Under -w a run of blanks or newlines serves for one SPACE or NEWLINE, but at least one must
    // be there: "12" is read whole by the first INT, and SPACE fails at column 3. In the last row
    // ISEOF has to hold before the trailing " \n", otherwise the loop would start another round
    // and find no integer.
    expect_rows({{p, "1 \t 2\n\n3 \n \n", 0, ""},
                 {p, "1 2\n3\n", 0, ""},
                 {p, "1 2 3\n", 0, ""},  // any blanks stand for either
                 {"INT(0,99) SPACE INT(0,99)", "12", 1, "data 1:3: expected white space, found end of data"},
                 {"SPACE NEWLINE INT(0,9)", "  \t\n 5", 0, ""},
                 {"INT(0,9) WHILE(!ISEOF) SPACE INT(0,9) END", "1 2 \n", 0, ""}},
                {"-w"});
    // The same data without -w is rejected at the tab, which shows that the option made the
    // difference above.
    expect_rows({{p, "1 \t 2\n\n3 \n \n", 1, "data 1:3: expected an integer, found a tab"}});
}

}  // namespace

namespace {

// Passes the arguments exactly as given, where check always adds a program file, so command lines
// with no program or a wrong one can be run too.
support::process_outcome run_ctd(const std::vector<std::string>& args, const std::string& input = "") {
    support::run_options opt;
    opt.args = args;
    return support::run(testing_support::bin("checktestdata"), input, opt);
}

// The command line: a data file or standard input, the validator's exit codes and arguments, a
// folder of programs, -q, and the data shown around a failure.
TEST(Checktestdata, CommandLine) {
    // Lies inside the scratch folder and is removed together with it.
    const fs::path d = scratch() / "cli";
    fs::create_directories(d / "all");
    support::write_file((d / "p.ctd").string(), "INT(1, 9) SPACE INT(1, 9) NEWLINE\n");
    support::write_file((d / "all/a.ctd").string(), "INT(1, 9) SPACE INT(1, 9) NEWLINE\n");
    // Only this program asks for x < y, so "2 1" passes a.ctd and fails here; a folder run that
    // stopped after its first program would miss it.
    support::write_file((d / "all/b.ctd").string(), "INT(1, 9, x) SPACE INT(1, 9, y) NEWLINE ASSERT(x < y)\n");
    // Were this file read as a program, the folder run on good data would end with status 2 and
    // not 0.
    support::write_file((d / "all/notes.txt").string(), "not a program");
    support::write_file((d / "good").string(), "1 2\n");
    support::write_file((d / "bad").string(), "2 1\n");
    const std::string p = (d / "p.ctd").string(), all = (d / "all").string();

    EXPECT_TRUE(run_ctd({p, (d / "good").string()}).exited(0));
    EXPECT_TRUE(run_ctd({p}, "1 2\n").exited(0));
    // With --validator the results 0 and 1 become 42 and 43, the statuses batch_verdict reads as
    // AC and WA.
    EXPECT_TRUE(run_ctd({"--validator", p}, "1 2\n").exited(42));
    EXPECT_TRUE(run_ctd({"--validator", p}, "1 x\n").exited(43));
    // Every .ctd of a folder must match; other files are no programs.
    EXPECT_TRUE(run_ctd({all, (d / "good").string()}).exited(0));
    const auto folder = run_ctd({all, (d / "bad").string()});
    EXPECT_TRUE(folder.exited(1));
    // The message must name the failing program's own file within the folder. ASSERT starts at
    // column 41 of b.ctd, and the data place is 2:1 because NEWLINE has already consumed the first
    // line.
    EXPECT_NE(folder.err.find("data 2:1: assertion failed (ASSERT at " + all + "/b.ctd:1:41)"), std::string::npos) << folder.err;
    // A validator's arguments: -w among them applies, the others are ignored.
    EXPECT_TRUE(run_ctd({"--validator", p, "--", "n_max=5", "-w"}, "1  2 \n").exited(42));
    // The same data without -w gives 43, so the 42 above was due to that argument.
    EXPECT_TRUE(run_ctd({"--validator", p, "--", "n_max=5"}, "1  2 \n").exited(43));

    const auto quiet = run_ctd({"-q", p}, "1 22\n");
    EXPECT_TRUE(quiet.exited(1));
    // With -q even the reason for a rejection is withheld, and the exit status alone carries the
    // result.
    EXPECT_EQ(quiet.err, "");
    // The line around the failure, with a caret under its column.
    const auto shown = run_ctd({p}, "1 22\n");
    // The data line is indented by two, so the caret for column 3 stands after four blanks, under
    // the first digit of 22, where the integer starts.
    EXPECT_EQ(shown.err, "checktestdata: data 1:3: integer 22 above the maximum 9 (INT at " + p + ":1:17)\n  1 22\n    ^\n");
    const auto tab = run_ctd({p}, "1\t2\n");
    // The tab is printed as the two characters \t, which keeps the caret's position independent of
    // tab stops; it points at the backslash.
    EXPECT_EQ(tab.err, "checktestdata: data 1:2: expected a space, found a tab (SPACE at " + p + ":1:11)\n  1\\t2\n   ^\n");

    // In turn: no arguments, an unknown option, one file too many, and a program that does not
    // exist. Only the status and the presence of some message are fixed, not its wording.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--frobnicate", p}, {p, "a", "b"}, {(d / "none.ctd").string()}}) {
        const auto r = run_ctd(args);
        EXPECT_TRUE(r.exited(2)) << r.describe();
        EXPECT_FALSE(r.err.empty());
    }
    // A missing program keeps status 2 under --validator as well, so a setup error cannot be taken
    // for a judgement of the data.
    EXPECT_TRUE(run_ctd({"--validator", (d / "none.ctd").string()}).exited(2));
}

}  // namespace
