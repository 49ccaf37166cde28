// `suite merge`: the command line's folders handed to the report stage's merge.
#include "suite/cli/commands.hpp"
#include "suite/report/merge.hpp"

namespace suite {

int cmd_merge(const options& o) { return merge_shards({o.shards, o.root, o.bin, o.out, o.colour}); }

}  // namespace suite
