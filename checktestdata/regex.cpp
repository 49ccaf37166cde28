// The extended-regular-expression matcher of REGEX (see regex.hpp): a recursive-descent parser of
// POSIX extended syntax into a tree, Thompson's construction into instructions, and a DFA whose
// states are built on first use and kept (dropped all at once when too many).
#include "checktestdata/regex.hpp"

#include <algorithm>
#include <cctype>

#include "checktestdata/value.hpp"

namespace ctd {

namespace {

constexpr std::size_t max_instructions = 1 << 20;
constexpr std::size_t max_states = 4096;
constexpr int max_depth = 500;
constexpr int max_repeat = 1000;  // as POSIX's RE_DUP_MAX bound: {n,m} with m <= 1000

}  // namespace

struct regex::node {
    enum kind_t { chars, concat, alt, repeat, bol, eol } kind;
    std::bitset<256> set;
    std::vector<node> kids;
    int min = 0, max = -1;  // repeat: max -1 is unbounded
};

namespace {

class parser {
public:
    explicit parser(const std::string& p) : p_(p) {}

    template <class Node>
    Node parse() {
        Node n = alternation<Node>(0);
        if (i_ < p_.size()) fail("unmatched )");
        return n;
    }

private:
    [[noreturn]] void fail(const std::string& why) {
        throw eval_error("bad regular expression \"" + p_.substr(0, 60) + "\": " + why + " at offset " + std::to_string(i_));
    }

    template <class Node>
    Node alternation(int depth) {
        if (depth > max_depth) fail("nested too deeply");
        Node n{Node::alt, {}, {}};
        n.kids.push_back(branch<Node>(depth));
        while (i_ < p_.size() && p_[i_] == '|') {
            ++i_;
            n.kids.push_back(branch<Node>(depth));
        }
        return n.kids.size() == 1 ? std::move(n.kids[0]) : n;
    }

    template <class Node>
    Node branch(int depth) {
        Node n{Node::concat, {}, {}};
        while (i_ < p_.size() && p_[i_] != '|' && p_[i_] != ')') n.kids.push_back(piece<Node>(depth));
        return n;
    }

    template <class Node>
    Node piece(int depth) {
        Node a = atom<Node>(depth);
        for (;;) {
            if (i_ >= p_.size()) break;
            const char c = p_[i_];
            int lo, hi;
            if (c == '*') lo = 0, hi = -1, ++i_;
            else if (c == '+') lo = 1, hi = -1, ++i_;
            else if (c == '?') lo = 0, hi = 1, ++i_;
            else if (c == '{' && interval(lo, hi)) {
            } else break;
            Node r{Node::repeat, {}, {}};
            r.min = lo, r.max = hi;
            r.kids.push_back(std::move(a));
            a = std::move(r);
        }
        return a;
    }

    // `{n}`, `{n,}`, `{n,m}` at i_; false (and i_ unchanged) when it is not one: then `{` is literal.
    bool interval(int& lo, int& hi) {
        std::size_t j = i_ + 1;
        auto number = [&](int& out) {
            const std::size_t from = j;
            long v = 0;
            while (j < p_.size() && p_[j] >= '0' && p_[j] <= '9' && v <= max_repeat) v = v * 10 + (p_[j++] - '0');
            if (j == from) return false;
            if (v > max_repeat) fail("repetition count above " + std::to_string(max_repeat));
            out = static_cast<int>(v);
            return true;
        };
        if (!number(lo)) return false;
        hi = lo;
        if (j < p_.size() && p_[j] == ',') {
            ++j;
            if (!number(hi)) hi = -1;
        }
        if (j >= p_.size() || p_[j] != '}') return false;
        if (hi != -1 && hi < lo) fail("repetition {n,m} with m < n");
        i_ = j + 1;
        return true;
    }

    template <class Node>
    Node atom(int depth) {
        const char c = p_[i_++];
        Node n{Node::chars, {}, {}};
        switch (c) {
            case '(': {
                if (i_ < p_.size() && p_[i_] == ')') {  // `()` matches the empty string
                    ++i_;
                    return Node{Node::concat, {}, {}};
                }
                Node inner = alternation<Node>(depth + 1);
                if (i_ >= p_.size() || p_[i_] != ')') fail("unmatched (");
                ++i_;
                return inner;
            }
            case '.': n.set.set(); return n;
            case '^': return Node{Node::bol, {}, {}};
            case '$': return Node{Node::eol, {}, {}};
            case '[': n.set = bracket(); return n;
            case '\\':
                if (i_ >= p_.size()) fail("trailing backslash");
                n.set.set(static_cast<unsigned char>(p_[i_++]));
                return n;
            case '*': case '+': case '?':
                // A repetition with nothing before it is taken literally.
                n.set.set(static_cast<unsigned char>(c));
                return n;
            default: n.set.set(static_cast<unsigned char>(c)); return n;
        }
    }

    std::bitset<256> bracket() {
        std::bitset<256> s;
        bool negated = false;
        if (i_ < p_.size() && p_[i_] == '^') negated = true, ++i_;
        bool first = true;
        for (;;) {
            if (i_ >= p_.size()) fail("unmatched [");
            if (p_[i_] == ']' && !first) {
                ++i_;
                break;
            }
            first = false;
            int lo;
            if (p_[i_] == '[' && i_ + 1 < p_.size() && p_[i_ + 1] == ':') {
                const std::size_t end = p_.find(":]", i_ + 2);
                if (end == std::string::npos) fail("unterminated [:class:]");
                add_class(p_.substr(i_ + 2, end - i_ - 2), s);
                i_ = end + 2;
                continue;
            }
            lo = element();
            if (i_ + 1 < p_.size() && p_[i_] == '-' && p_[i_ + 1] != ']') {
                ++i_;
                const int hi = element();
                if (hi < lo) fail("range out of order");
                for (int c = lo; c <= hi; ++c) s.set(static_cast<std::size_t>(c));
            } else s.set(static_cast<std::size_t>(lo));
        }
        if (negated) s.flip();
        return s;
    }

    // One character of a bracket: itself, or [.c.] / [=c=] naming one character.
    int element() {
        if (p_[i_] == '[' && i_ + 1 < p_.size() && (p_[i_ + 1] == '.' || p_[i_ + 1] == '=')) {
            const char kind = p_[i_ + 1];
            if (i_ + 4 < p_.size() && p_[i_ + 3] == kind && p_[i_ + 4] == ']') {
                const int c = static_cast<unsigned char>(p_[i_ + 2]);
                i_ += 5;
                return c;
            }
            fail("only single-character [. .] and [= =] are supported");
        }
        return static_cast<unsigned char>(p_[i_++]);
    }

    void add_class(const std::string& name, std::bitset<256>& s) {
        static const char* const names[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                            "lower", "print", "punct", "space", "upper", "xdigit"};
        int which = -1;
        for (int k = 0; k < 12; ++k)
            if (name == names[k]) which = k;
        if (which < 0) fail("unknown class [:" + name + ":]");
        for (int c = 0; c < 128; ++c) {
            const bool in[] = {std::isalnum(c) != 0, std::isalpha(c) != 0, c == ' ' || c == '\t', std::iscntrl(c) != 0,
                               std::isdigit(c) != 0, std::isgraph(c) != 0, std::islower(c) != 0, std::isprint(c) != 0,
                               std::ispunct(c) != 0, std::isspace(c) != 0, std::isupper(c) != 0, std::isxdigit(c) != 0};
            if (in[which]) s.set(static_cast<std::size_t>(c));
        }
    }

    const std::string& p_;
    std::size_t i_ = 0;
};

}  // namespace

regex::regex(const std::string& pattern) {
    const node tree = parser(pattern).parse<node>();
    compile(tree);
    emit(insn::match);
    mark_.assign(code_.size(), 0);
}

int regex::emit(insn::op_t op, int x, int y) {
    if (code_.size() >= max_instructions) throw eval_error("regular expression too large");
    code_.push_back({op, x, y});
    return static_cast<int>(code_.size()) - 1;
}

void regex::compile(const node& n) {
    switch (n.kind) {
        case node::chars:
            sets_.push_back(n.set);
            emit(insn::set, static_cast<int>(sets_.size()) - 1);
            return;
        case node::bol: emit(insn::bol); return;
        case node::eol: emit(insn::eol); return;
        case node::concat:
            for (const auto& k : n.kids) compile(k);
            return;
        case node::alt: {
            // split L1, next; L1: a; jump end; next: split L2, ... ; the last branch falls through.
            std::vector<int> jumps;
            for (std::size_t k = 0; k + 1 < n.kids.size(); ++k) {
                const int split = emit(insn::split);
                code_[split].x = split + 1;
                compile(n.kids[k]);
                jumps.push_back(emit(insn::jump));
                code_[split].y = static_cast<int>(code_.size());
            }
            compile(n.kids.back());
            for (int j : jumps) code_[j].x = static_cast<int>(code_.size());
            return;
        }
        case node::repeat: {
            const node& body = n.kids[0];
            for (int k = 0; k < n.min; ++k) compile(body);
            if (n.max == -1) {  // L: split body, end; body; jump L
                const int split = emit(insn::split);
                code_[split].x = split + 1;
                compile(body);
                emit(insn::jump, split);
                code_[split].y = static_cast<int>(code_.size());
            } else {
                for (int k = n.min; k < n.max; ++k) {  // (body)? each: the same language as nesting them
                    const int split = emit(insn::split);
                    code_[split].x = split + 1;
                    compile(body);
                    code_[split].y = static_cast<int>(code_.size());
                }
            }
            return;
        }
    }
}

void regex::closure(int pc0, bool at_start, bool at_end, std::vector<int>& sets, std::vector<int>& eols, bool& accepts) {
    std::vector<int> stack{pc0};
    while (!stack.empty()) {
        const int pc = stack.back();
        stack.pop_back();
        if (mark_[static_cast<std::size_t>(pc)] == generation_) continue;
        mark_[static_cast<std::size_t>(pc)] = generation_;
        const insn& in = code_[static_cast<std::size_t>(pc)];
        switch (in.op) {
            case insn::set: sets.push_back(pc); break;
            case insn::split:
                stack.push_back(in.y);
                stack.push_back(in.x);
                break;
            case insn::jump: stack.push_back(in.x); break;
            case insn::bol:
                if (at_start) stack.push_back(pc + 1);
                break;
            case insn::eol:
                if (at_end) stack.push_back(pc + 1);
                else eols.push_back(pc);
                break;
            case insn::match: accepts = true; break;
        }
    }
}

int regex::state_of(const std::vector<int>& starts, bool at_start) {
    ++generation_;
    std::vector<int> sets, eols;
    bool accepts = false;
    for (int pc : starts) closure(pc, at_start, false, sets, eols, accepts);
    std::sort(sets.begin(), sets.end());
    std::sort(eols.begin(), eols.end());
    if (sets.empty() && eols.empty() && !accepts) return -2;  // dead
    auto key = std::make_pair(sets, eols);
    if (accepts) key.second.push_back(-1);  // the accepting flag is part of the state
    if (const auto it = index_.find(key); it != index_.end()) return it->second;
    auto s = std::make_unique<state>();
    s->sets = std::move(sets);
    s->eols = std::move(eols);
    s->accepts = accepts;
    s->next.fill(-1);
    states_.push_back(std::move(s));
    const int id = static_cast<int>(states_.size()) - 1;
    index_.emplace(std::move(key), id);
    return id;
}

bool regex::accepts_at_end(const state& s) {
    if (s.accepts) return true;
    ++generation_;
    std::vector<int> sets, eols;
    bool accepts = false;
    for (int pc : s.eols) closure(pc + 1, false, true, sets, eols, accepts);
    return accepts;
}

int regex::keep_only(int cur) {
    auto kept = std::move(states_[static_cast<std::size_t>(cur)]);
    states_.clear();
    index_.clear();
    kept->next.fill(-1);
    auto key = std::make_pair(kept->sets, kept->eols);
    if (kept->accepts) key.second.push_back(-1);
    states_.push_back(std::move(kept));
    index_.emplace(std::move(key), 0);
    start_ = -1;  // built again at the next match
    return 0;
}

std::optional<std::size_t> regex::longest_prefix(std::string_view text) {
    if (start_ == -1) start_ = state_of({0}, true);
    int cur = start_;
    std::optional<std::size_t> best;
    if (cur < 0) return best;
    // `^` may be passed only at the start, where its state is start_; afterwards never.
    for (std::size_t i = 0;; ++i) {
        state& s = *states_[static_cast<std::size_t>(cur)];
        if (s.accepts) best = i;
        if (i == text.size()) {
            if (accepts_at_end(s)) best = i;
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int nxt = s.next[c];
        if (nxt == -1) {
            // Too many states kept (a pattern whose DFA is exponential in its size): keep only the
            // current one, so that memory stays bounded and each byte costs at most one state's build.
            if (states_.size() >= max_states) cur = keep_only(cur);
            std::vector<int> starts;
            for (int pc : states_[static_cast<std::size_t>(cur)]->sets)
                if (sets_[static_cast<std::size_t>(code_[static_cast<std::size_t>(pc)].x)].test(c)) starts.push_back(pc + 1);
            nxt = state_of(starts, false);
            // state_of may have grown states_: take the state again before writing to it.
            states_[static_cast<std::size_t>(cur)]->next[c] = nxt;
        }
        if (nxt == -2) break;
        cur = nxt;
    }
    return best;
}

}  // namespace ctd
