#include "platform/printer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace tavro {

std::uint8_t Printer_status() {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string_view::npos) end = dirs.size();
        std::string candidate(dirs.substr(start, end - start));
        if (candidate.empty()) candidate.push_back('.');
        candidate.append("/lpr");
        struct stat st {};
        // A directory of that name is no printer command.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return Printer_ready_status;
        start = end + 1;
    }
    return 0x08;
}

}  // namespace tavro
