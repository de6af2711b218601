#include "sayings_file.h"
#include "vespik_file.h"

#include <cerrno>

namespace vespik_file {

bool unpack(std::FILE *in, const std::string &name, output_file &out, failure *why) {
    head_info head;
    read_count(in, &head);
    if (std::ferror(in)) {
        *why = {name, errno, ""};
        return false;
    }
    if (!head.has_number) {
        *why = {name, 0, "no count at its head, so vespik cannot read it (try vespik-file check)"};
        return false;
    }
    if (!out.open(why))
        return false;
    pass_result pass = expand_sayings(in, out.stream());
    if (pass.read_error != 0) {
        *why = {name, pass.read_error, ""};
        return false;
    }
    return out.commit(pass.write_error, why);
}

} // namespace vespik_file
