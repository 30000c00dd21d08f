// RESTORE of any file: a refused file changes nothing; a restored one stores
// again to a file that restores to the same state.
#include "files/state_file.h"

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "settings_bundle.h"

namespace tavro {
namespace {

constexpr Date_time Stored_at{1996, 5, 17, 5, 12, 30, 45, 67};

// The entry RESTORE adds names the memory file; it is not part of the state.
void Drop_restore_entry(Pick_list& picks) {
    Fuzz_require(picks.count > 0 && picks.entries[static_cast<std::size_t>(picks.count - 1)].kind ==
                                        Pick_restore,
                 "a restore adds its pick entry");
    --picks.count;
    picks.entries[static_cast<std::size_t>(picks.count)] = Pick_entry{};
}

}  // namespace

int Fuzz_state_file(const std::uint8_t* data, std::size_t size) {
    Memory_file file(data, size);
    auto first = std::make_unique<Fuzz_settings>();
    const Settings_picture before(*first);
    const Restore_result restored = Restore_state(file.Path(), first->Refs());
    if (restored.status != Restore_status::Restored) {
        Fuzz_require(Settings_picture(*first) == before, "a refused state file changes nothing");
        Fuzz_require((restored.status == Restore_status::Bad_file) == !restored.error.empty(),
                     "a bad file, and only a bad file, has an error text");
        Fuzz_require(restored.error.size() <= 80, "the error text fits the message line");
        return 0;
    }
    Fuzz_require(!restored.listing.empty(), "a restore gives its listing");
    Drop_restore_entry(first->picks);

    const std::string content = State_file_content(first->Refs(), restored.code_list, Stored_at);
    Memory_file again(content);
    auto second = std::make_unique<Fuzz_settings>();
    const Restore_result restored_again = Restore_state(again.Path(), second->Refs());
    Fuzz_require(restored_again.status == Restore_status::Restored, "a stored state restores");
    Drop_restore_entry(second->picks);
    Fuzz_require(State_file_content(second->Refs(), restored_again.code_list, Stored_at) == content,
                 "store, restore, store gives the same file");
    return 0;
}

}  // namespace tavro
