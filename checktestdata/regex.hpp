// Extended regular expressions for REGEX: parsed into a Thompson automaton and run as a lazily
// built DFA, so that a match costs time linear in the data it reads, whatever the pattern.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ctd {

class regex {
public:
    // Throws eval_error with the reason when `pattern` is not an extended regular expression.
    explicit regex(const std::string& pattern);

    // The length of the longest prefix of `text` the pattern matches, or nullopt. `^` holds at the
    // start of `text`, `$` at its end.
    std::optional<std::size_t> longest_prefix(std::string_view text);

private:
    struct insn {
        enum op_t { set, split, jump, bol, eol, match } op;
        int x = 0, y = 0;  // set: index into sets_; split: both targets; jump: the target
    };
    struct state {
        std::vector<int> sets;  // the `set` instructions the state is at
        std::vector<int> eols;  // `$` assertions it waits at
        bool accepts = false;
        std::array<int, 256> next;
    };
    struct node;

    void compile(const node& n);
    int emit(insn::op_t op, int x = 0, int y = 0);
    // The state of the closure of `starts` (instruction indices); built once per distinct set.
    int state_of(const std::vector<int>& starts, bool at_start);
    bool accepts_at_end(const state& s);
    int keep_only(int cur);  // drops every state but `cur`, which becomes state 0
    void closure(int pc, bool at_start, bool at_end, std::vector<int>& sets, std::vector<int>& eols, bool& accepts);

    std::vector<insn> code_;
    std::vector<std::bitset<256>> sets_;
    std::vector<std::unique_ptr<state>> states_;
    std::map<std::pair<std::vector<int>, std::vector<int>>, int> index_;
    std::vector<unsigned> mark_;
    unsigned generation_ = 0;
    int start_ = -1;
};

}  // namespace ctd
