// What the file dialogs keep between the keys of one operation.
#pragma once

#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/intel_hex.h"
#include "platform/print_job.h"

namespace tavro {

struct File_ui_state {
    // SAVE: the parsed addresses while its "Verify" asks overwrite or append.
    Hex_param Save_from, Save_to;

    // "Trace Listing": the whole name chosen, of which the field shows 39
    // characters, so a longer path is never cut.
    std::string Listing_name;
    // The printer while the trace listing goes to it.
    Print_job Listing_printer;

    // The directory list: its full names, the first entry shown (from 1),
    // and the drive and directory listed.
    std::vector<Dir_entry> Dir_list;
    int Dir_top = 1;
    std::string Dir_drive, Dir_directory;
};

}  // namespace tavro
