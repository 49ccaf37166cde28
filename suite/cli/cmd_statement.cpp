// `suite statement`: each selected task's statement as an offline HTML page under
// <out>/statements/, and as a PDF there when pdflatex is on PATH (one pdflatex run per task).
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "suite/cli/commands.hpp"
#include "suite/running/judging.hpp"
#include "suite/export/statement.hpp"
#include "support/files.hpp"
#include "suite/package/package.hpp"

namespace suite {

namespace fs = std::filesystem;

// Collects an entry per problem in contest order, renders them all into one HTML page and then,
// when `pdflatex` is not empty, a PDF with the same stem. A problem that fails to load or render
// becomes an entry with its reason, while a failed file write or PDF run throws to the caller,
// with any HTML page already written left in place.
std::vector<std::string> write_problem_set(const options& o, const contest& c, const std::string& pdflatex) {
    problem_set set{c.name, c.subtitle, {}};
    for (const auto& problem : c.problems) {
        // The id stands in as the title, so a package that cannot be loaded, or has an empty
        // title, is still named on the page.
        problem_set_entry e{problem.label, problem.id, std::nullopt, ""};
        try {
            const package p = load_any_package(o, problem.dir);
            if (!p.title.empty()) e.title = p.title;
            e.statement = read_statement(p);
            statement_html(*e.statement);  // a statement that does not render is left out, with the reason
        } catch (const std::exception& error) {
            // The statement was assigned before its trial rendering, so a rendering error would
            // otherwise leave it set beside the reason.
            e.statement.reset();
            e.missing = error.what();
        }
        set.entries.push_back(std::move(e));
    }
    // Both files share this stem: a contest folder `sets/spring` gives
    // `<out>/statements/contest-spring`.
    const std::string stem = o.out + "/statements/contest-" + fs::path(c.dir).lexically_normal().filename().string();
    fs::create_directories(o.out + "/statements");
    support::replace_file(stem + ".html", problem_set_html(set));
    std::vector<std::string> written{fs::absolute(stem + ".html").lexically_normal().string()};
    if (pdflatex.empty()) return written;
    const std::string scratch = make_scratch(o.out + "/work", "problem-set");
    try {
        write_problem_set_pdf(set, pdflatex, scratch, stem + ".pdf");
    } catch (...) {
        fs::remove_all(scratch);
        throw;
    }
    fs::remove_all(scratch);
    written.push_back(fs::absolute(stem + ".pdf").lexically_normal().string());
    return written;
}

// Looks for pdflatex once, then handles tasks and contests in separate try blocks, so one failure
// sets the status to 1 and the rest still go ahead. A missing pdflatex leaves the status alone.
int cmd_statement(const options& o) {
    const std::string pdflatex = find_pdflatex();
    int status = 0;
    for (const auto& task : selected_tasks(o)) {
        try {
            const package p = load_any_package(o, task);
            const statement_source s = read_statement(p);
            const std::string html = statement_page(o, p.task);
            fs::create_directories(fs::path(html).parent_path());
            support::replace_file(html, statement_html(s));
            std::cout << p.task << ": " << fs::absolute(html).lexically_normal().string() << "\n";
            // The page is written and its path printed by now, so a PDF failure below costs the
            // task its PDF but not its HTML.
            if (pdflatex.empty()) continue;
            const std::string scratch = make_scratch(o.out + "/work", "statement-" + p.task);
            const std::string pdf = o.out + "/statements/" + p.task + ".pdf";
            try {
                write_statement_pdf(s, pdflatex, scratch, pdf);
            } catch (...) {
                fs::remove_all(scratch);
                throw;
            }
            fs::remove_all(scratch);
            std::cout << p.task << ": " << fs::absolute(pdf).lexically_normal().string() << "\n";
        } catch (const std::exception& e) {
            std::cerr << "suite statement: " << task << ": " << e.what() << "\n";
            status = 1;
        }
    }
    for (const auto& c : selected_contests(o)) {
        try {
            for (const auto& path : write_problem_set(o, c, pdflatex)) std::cout << "problem set " << c.name << ": " << path << "\n";
        } catch (const std::exception& e) {
            std::cerr << "suite statement: " << c.dir << ": " << e.what() << "\n";
            status = 1;
        }
    }
    if (pdflatex.empty()) std::cout << "no pdflatex on PATH: HTML only\n";
    return status;
}

}  // namespace suite
