// Greedy passes in the order of their yield, repeated until a pass finds nothing: remove whole
// records (a line with a count k, then k lines or one line of k values), blocks of lines (halving
// block sizes), blocks of tokens in a line; shorten words; lower numbers.
// Each step costs one oracle call per candidate; a set of tried texts avoids repeats.
#include "suite/generation/shrink.hpp"

#include <algorithm>
#include <cstddef>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace suite {

namespace {

using lines_t = std::vector<std::vector<std::string>>;

lines_t tokenize(const std::string& text) {
    lines_t out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::vector<std::string> tokens;
        for (std::string t; ls >> t;) tokens.push_back(t);
        if (!tokens.empty()) out.push_back(std::move(tokens));
    }
    return out;
}

std::string render(const lines_t& lines) {
    std::string out;
    for (const auto& l : lines) {
        for (std::size_t i = 0; i < l.size(); ++i) out += (i ? " " : "") + l[i];
        out += '\n';
    }
    return out;
}

bool integer(const std::string& t, long long& v) {
    if (t.empty() || t.size() > 18) return false;
    std::size_t i = t[0] == '-' ? 1 : 0;
    if (i == t.size()) return false;
    for (std::size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return false;
    v = std::stoll(t);
    return true;
}

class shrinker {
public:
    shrinker(const std::function<bool(const std::string&)>& fails, int budget, shrink_stats& st)
        : fails_(fails), budget_(budget), st_(st) {}

    lines_t run(lines_t cur) {
        for (bool progress = true; progress && st_.tries < budget_;) {
            progress = false;
            progress |= remove_records(cur);
            progress |= remove_lines(cur);
            progress |= remove_tokens(cur);
            progress |= shorten_words(cur);
            progress |= lower_numbers(cur);
        }
        return cur;
    }

private:
    const std::function<bool(const std::string&)>& fails_;
    int budget_;
    shrink_stats& st_;
    std::set<std::string> tried_;
    std::pair<std::size_t, std::size_t> last_count_{~std::size_t{0}, 0};

    bool accept(lines_t& cur, const lines_t& cand) {
        if (st_.tries >= budget_) return false;
        const std::string text = render(cand);
        if (!tried_.insert(text).second) return false;
        ++st_.tries;
        if (!fails_(text)) return false;
        ++st_.accepted;
        cur = cand;
        return true;
    }

    // Count tokens that may govern what was removed before position (line, token): the nearest
    // few integers standing alone or first on a line, and the very first token.
    static std::vector<std::pair<std::size_t, std::size_t>> counts_before(const lines_t& l, std::size_t line, std::size_t token) {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        long long v;
        for (std::size_t k = token; k-- > 0;)
            if (integer(l[line][k], v)) {
                out.push_back({line, k});
                break;
            }
        for (std::size_t i = line; i-- > 0 && out.size() < 4;)
            if (integer(l[i][0], v) && (l[i].size() == 1 || i == 0)) out.push_back({i, 0});
        if (line > 0 && (out.empty() || out.back() != std::pair<std::size_t, std::size_t>{0, 0}) && integer(l[0][0], v))
            out.push_back({0, 0});
        return out;
    }

    // Removal with each way of lowering a count by `by` or by one. The count that fitted last
    // time is tried first: in a counted format a removal without it is rarely valid.
    bool try_removal(lines_t& cur, const lines_t& cand, std::vector<std::pair<std::size_t, std::size_t>> counts,
                     long long by) {
        const auto known = std::find(counts.begin(), counts.end(), last_count_);
        if (known != counts.end()) {
            std::rotate(counts.begin(), known, known + 1);
            long long v;
            const auto [i, k] = counts.front();
            if (i < cand.size() && k < cand[i].size() && integer(cand[i][k], v) && v - by >= 0) {
                lines_t c = cand;
                c[i][k] = std::to_string(v - by);
                if (accept(cur, c)) return true;
            }
        }
        if (accept(cur, cand)) return true;
        for (long long d : {by, 1LL}) {
            for (auto [i, k] : counts) {
                long long v;
                if (i >= cand.size() || k >= cand[i].size() || !integer(cand[i][k], v) || v - d < 0) continue;
                lines_t c = cand;
                c[i][k] = std::to_string(v - d);
                if (accept(cur, c)) {
                    last_count_ = {i, k};
                    return true;
                }
            }
            if (by == 1) break;
        }
        return false;
    }

    // A line holding one number k often opens a record: k lines, or one line of k values. Whole
    // records go first, with the count of records lowered by one.
    bool remove_records(lines_t& cur) {
        bool any = false;
        long long k;
        for (std::size_t i = 1; i < cur.size() && st_.tries < budget_;) {
            bool removed = false;
            if (cur[i].size() == 1 && integer(cur[i][0], k) && k >= 0) {
                for (long long span : {k + 1, 2LL}) {
                    if (span < 1 || i + static_cast<std::size_t>(span) > cur.size()) continue;
                    lines_t cand = cur;
                    cand.erase(cand.begin() + static_cast<long>(i), cand.begin() + static_cast<long>(i) + span);
                    if (try_removal(cur, cand, counts_before(cur, i, 0), 1)) {
                        removed = any = true;
                        break;
                    }
                }
            }
            if (!removed) ++i;
        }
        return any;
    }

    bool remove_lines(lines_t& cur) {
        bool any = false;
        for (std::size_t k = std::max<std::size_t>(cur.size() / 2, 1); k >= 1; k /= 2) {
            for (std::size_t i = 1; i + k <= cur.size() && st_.tries < budget_;) {
                lines_t cand = cur;
                cand.erase(cand.begin() + static_cast<long>(i), cand.begin() + static_cast<long>(i + k));
                if (try_removal(cur, cand, counts_before(cur, i, 0), static_cast<long long>(k))) any = true;
                else i += k;
            }
            if (k == 1) break;
        }
        return any;
    }

    bool remove_tokens(lines_t& cur) {
        bool any = false;
        for (std::size_t li = 0; li < cur.size(); ++li) {
            for (std::size_t k = std::max<std::size_t>(cur[li].size() / 2, 1); k >= 1 && cur[li].size() > 1; k /= 2) {
                for (std::size_t j = li == 0 ? 1 : 0; li < cur.size() && j + k <= cur[li].size() && cur[li].size() > k &&
                                                      st_.tries < budget_;) {
                    lines_t cand = cur;
                    cand[li].erase(cand[li].begin() + static_cast<long>(j), cand[li].begin() + static_cast<long>(j + k));
                    if (try_removal(cur, cand, counts_before(cur, li, j), static_cast<long long>(k))) any = true;
                    else j += k;
                }
                if (k == 1) break;
            }
        }
        return any;
    }

    bool shorten_words(lines_t& cur) {
        bool any = false;
        long long v;
        for (std::size_t i = 0; i < cur.size(); ++i)
            for (std::size_t j = 0; j < cur[i].size(); ++j) {
                if (integer(cur[i][j], v)) continue;
                // Halve, then drop single letters from the end and from the front.
                for (bool progress = true; progress && cur[i][j].size() > 1 && st_.tries < budget_;) {
                    progress = false;
                    const std::string w = cur[i][j];
                    for (const std::string& shorter : {w.substr(0, w.size() / 2), w.substr(w.size() / 2),
                                                       w.substr(0, w.size() - 1), w.substr(1)}) {
                        lines_t cand = cur;
                        cand[i][j] = shorter;
                        if (accept(cur, cand)) {
                            progress = any = true;
                            break;
                        }
                    }
                }
            }
        return any;
    }

    // Zero if that still fails, else a bisection between zero and the value (assuming, as is
    // usual, that a failure at some value persists above it).
    bool lower_numbers(lines_t& cur) {
        bool any = false;
        long long v;
        for (std::size_t i = 0; i < cur.size(); ++i)
            for (std::size_t j = 0; j < cur[i].size(); ++j) {
                if ((i == 0 && j == 0) || !integer(cur[i][j], v) || v == 0) continue;  // the count falls with removals
                auto set = [&](long long w) {
                    lines_t cand = cur;
                    cand[i][j] = std::to_string(w);
                    return accept(cur, cand);
                };
                if (set(0)) {
                    any = true;
                    continue;
                }
                if (v < 0) continue;
                long long lo = 0, hi = v;
                while (hi - lo > 1 && st_.tries < budget_) {
                    const long long mid = lo + (hi - lo) / 2;
                    if (set(mid)) hi = mid, any = true;
                    else lo = mid;
                }
            }
        return any;
    }
};

}  // namespace

std::string shrink(const std::string& input, const std::function<bool(const std::string&)>& fails, int budget,
                   shrink_stats* stats) {
    shrink_stats local;
    shrink_stats& st = stats ? *stats : local;
    lines_t cur = tokenize(input);
    const std::string canonical = render(cur);
    ++st.tries;
    if (!fails(canonical)) return input;  // re-spacing changed the outcome: keep it as it was
    return render(shrinker(fails, budget, st).run(cur));
}

}  // namespace suite
