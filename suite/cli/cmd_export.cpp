// `suite export`: each selected task as a package in the open format under --out, every program
// a single C++ file.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "suite/cli/commands.hpp"
#include "suite/export/export.hpp"
#include "suite/package/format_traits.hpp"
#include "suite/package/package.hpp"

namespace suite {

int cmd_export(const options& o) {
    const auto format = parse_format(o.format);
    if (!format) {
        std::cerr << "suite export: --format is legacy or 2025-09, not `" << o.format << "`\n";
        return 2;
    }
    const export_request r{o.root, o.bin, o.export_out, *format};
    int status = 0;
    for (const auto& task : selected_tasks(o)) {
        try {
            const package p = load_any_package(o, task);
            export_package(p, r);
            std::cout << task << ": " << std::filesystem::absolute(o.export_out + "/" + p.task).lexically_normal().string()
                      << " (" << o.format << ")\n";
        } catch (const std::exception& e) {
            std::cerr << "suite export: " << task << ": " << e.what() << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace suite
