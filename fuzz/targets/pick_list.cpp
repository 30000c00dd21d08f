// The pick list file at start-up: a refused file changes nothing; a read one
// writes back to a file that reads to the same settings.
#include "files/pick_list.h"

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "settings_bundle.h"

namespace tavro {

// Reads the input into fresh settings, then either checks that a refusal left them alone or sends
// them through write, read and write again.
int Fuzz_pick_list(const std::uint8_t* data, std::size_t size) {
    Memory_file file(data, size);
    auto first = std::make_unique<Fuzz_settings>();
    // Must be taken before the read, as it is what a refused file's settings are compared with.
    const Settings_picture before(*first);
    const Pick_read_result read = Read_pick_file(file.Path(), first->Refs());
    if (read.status != Pick_read_status::Read) {
        Fuzz_require(read.status != Pick_read_status::Not_found, "an existing file is found");
        Fuzz_require(Settings_picture(*first) == before, "a refused pick list file changes nothing");
        Fuzz_require((read.status == Pick_read_status::Bad_file) == !read.error.empty(),
                     "a bad file, and only a bad file, has an error text");
        Fuzz_require(read.error.size() <= 80, "the error text fits the message line");
        return 0;
    }
    Fuzz_require(first->picks.count >= 0 && first->picks.count <= Pick_capacity,
                 "the pick list holds at most ten entries");

    const std::string content = Pick_file_content(first->Refs());
    Memory_file again(content);
    auto second = std::make_unique<Fuzz_settings>();
    Fuzz_require(Read_pick_file(again.Path(), second->Refs()).status == Pick_read_status::Read,
                 "a written pick list file reads");
    // The comparison is between the two written texts, not the settings themselves. The second set
    // starts out fresh, so a value that is written but not read back shows up as a difference,
    // unless it equals the fresh one.
    Fuzz_require(Pick_file_content(second->Refs()) == content,
                 "read, write, read gives the same file");
    return 0;
}

}  // namespace tavro
