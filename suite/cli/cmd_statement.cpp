// `suite statement`: each selected task's statement as an offline HTML page under
// <out>/statements/, and as a PDF there when pdflatex is on PATH (one pdflatex run per task).
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "suite/cli/commands.hpp"
#include "suite/running/judging.hpp"
#include "suite/export/statement.hpp"
#include "support/files.hpp"
#include "suite/package/package.hpp"

namespace suite {

namespace fs = std::filesystem;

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
    if (pdflatex.empty()) std::cout << "no pdflatex on PATH: HTML only\n";
    return status;
}

}  // namespace suite
