// The two versions of the open package format, and everything the exporter and the exported-
// package reader do differently between them, as one constant table; beside them the 2023-07
// draft that became 2025-09, which is read but never written. Header only, no cost.
#pragma once

#include <optional>
#include <string>

namespace suite {

enum class package_format { legacy, v2025_09, v2023_07_draft };

// What differs, and why. Legacy is the version the widely installed verifier and judges take;
// 2025-09 is the newer one, which renamed folders and keys and added some:
// - problem.yaml: 2025-09 names its version (legacy is recognised by the key's absence), says
//   `type: interactive` where legacy says `validation: custom interactive`, and has a fixed
//   `time_limit` with `time_multipliers`; legacy has only its own two multipliers, so the fixed
//   limit goes to a `.timelimit` file that judges read.
// - Folders: the statement and the output validator are renamed; the 2025-09 output-validator
//   folder is itself the program.
// - Self-tests: 2025-09 has data/ folders for them (outputs only for a batch task: it feeds a
//   .out to an output validator, not to an interactive one); legacy takes no other data/ folder.
// - Test groups: legacy inherits one string of words from testdata.yaml; 2025-09 reads a list of
//   strings from test_group.yaml.
// - Dialogue samples: 2025-09 has the files contestants download beside the .interaction.
// - Multi-pass tasks exist in 2025-09 only.
// - Submissions: a legacy folder names the expected final verdict (only the four verdict folders,
//   no submissions.yaml); 2025-09 folders hold permitted/required rules.
// The 2023-07 draft is 2025-09 in its problem.yaml, statement and output-validator folders and
// submissions, but keeps legacy's test-group configuration (testdata.yaml, one string of words)
// and has no download files beside a dialogue sample (docs/packages.md tables the keys).
struct format_traits {
    package_format format;
    const char* name;  // as --format takes it

    bool version_key;       // problem_format_version: <name>
    bool type_key;          // type: interactive, in place of validation: custom [interactive]
    bool fixed_time_limit;  // limits.time_limit and time_multipliers, in place of .timelimit

    const char* statement_folder;
    const char* output_validator_folder;
    bool output_validator_folder_is_program;

    const char* self_test_folder;
    bool interactive_output_self_tests;  // the output validator's self-tests of an interactive task

    const char* group_config;
    const char* group_args_key;
    bool group_args_list;  // a list of strings, in place of one string of words

    bool download_files;         // .in.download and .ans.download beside a dialogue sample
    bool final_verdict_folders;  // a submission folder is the expected final verdict
    bool multi_pass;             // type: multi-pass (and limits.validation_passes) exists
    bool generator_manifest;     // generators/generators.yaml makes every file of data/

    // notes.md: the end of the line naming the deliverables left out of submissions/ (why they
    // are), and the line saying where the self-tests are.
    const char* left_out_note;
    const char* self_test_note;

    // The memory limit (MiB) of a package whose problem.yaml gives none: the "system default" of
    // the judges its authors check it with. The legacy verifier's is 1 GiB (so a legacy package's
    // expected run-time errors by memory were seen there); the 2025-09 one takes the format's
    // typical 2 GiB.
    double default_memory_mib;
};

inline constexpr format_traits format_table[] = {
    {.format = package_format::legacy,
     .name = "legacy",
     .version_key = false,
     .type_key = false,
     .fixed_time_limit = false,
     .statement_folder = "problem_statement",
     .output_validator_folder = "output_validators",
     .output_validator_folder_is_program = false,
     .self_test_folder = "self_tests",
     .interactive_output_self_tests = true,
     .group_config = "testdata.yaml",
     .group_args_key = "output_validator_flags",
     .group_args_list = false,
     .download_files = false,
     .final_verdict_folders = true,
     .multi_pass = false,
     .generator_manifest = false,
     .left_out_note = ". Their expected verdicts allow more than one failure verdict, which this version's\n"
                      "  folders cannot say; the 2025-09 export carries them.\n",
     .self_test_note = "- `self_tests/`: inputs the input validator must reject (`invalid_input/`) and outputs the output\n"
                       "  validator must accept (`valid_output/`) or reject (`invalid_output/`), each `.out` checked\n"
                       "  against its `.in` and `.ans`; this version has no data folder for them.\n",
     .default_memory_mib = 1024},
    {.format = package_format::v2025_09,
     .name = "2025-09",
     .version_key = true,
     .type_key = true,
     .fixed_time_limit = true,
     .statement_folder = "statement",
     .output_validator_folder = "output_validator",
     .output_validator_folder_is_program = true,
     .self_test_folder = "data",
     .interactive_output_self_tests = false,
     .group_config = "test_group.yaml",
     .group_args_key = "output_validator_args",
     .group_args_list = true,
     .download_files = true,
     .final_verdict_folders = false,
     .multi_pass = true,
     .generator_manifest = true,
     .left_out_note = ". No folder's defaults allow their expected verdicts.\n",
     .self_test_note = "- `data/invalid_input/`, `data/valid_output/`, `data/invalid_output/`: the validators' self-tests.\n",
     .default_memory_mib = 2048},
    {.format = package_format::v2023_07_draft,
     .name = "2023-07-draft",
     .version_key = true,
     .type_key = true,
     .fixed_time_limit = true,
     .statement_folder = "statement",
     .output_validator_folder = "output_validator",
     .output_validator_folder_is_program = true,
     .self_test_folder = "data",
     .interactive_output_self_tests = false,
     .group_config = "testdata.yaml",
     .group_args_key = "output_validator_flags",
     .group_args_list = false,
     .download_files = false,
     .final_verdict_folders = false,
     .multi_pass = true,
     .generator_manifest = false,  // read, never written
     .left_out_note = "",
     .self_test_note = "",
     .default_memory_mib = 2048},
};

inline const format_traits& traits(package_format f) {
    static_assert(format_table[0].format == package_format::legacy && format_table[1].format == package_format::v2025_09 &&
                  format_table[2].format == package_format::v2023_07_draft);
    return format_table[static_cast<int>(f)];
}

// "legacy" or "2025-09": the versions an export writes.
inline std::optional<package_format> parse_format(const std::string& s) {
    for (const auto& t : format_table)
        if (s == t.name && t.format != package_format::v2023_07_draft) return t.format;
    return std::nullopt;
}

}  // namespace suite
