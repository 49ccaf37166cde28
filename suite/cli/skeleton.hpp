// The files of a new problem (`suite new`), built into the suite from suite/skeleton/ and the
// toolkit's strict reader; @TITLE@ and @UUID@ in them stand for the problem's name and uuid.
#pragma once

#include <string>
#include <vector>

namespace suite {

struct skeleton_file {
    const char* path;  // relative to the problem's folder
    const char* text;
};

const std::vector<skeleton_file>& skeleton_files();

}  // namespace suite
