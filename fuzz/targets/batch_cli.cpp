// The batch command line: one argument per line; "@HEX" stands for a HEX
// file whose content follows the first NUL byte of the input. Runs are cut
// short by limits given last, arguments naming other files are not run, and
// --serial-out writes into memory, so no input reaches the disk.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/batch.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace tavro {

int Fuzz_batch_cli(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = As_text(data, size);
    const std::size_t nul = input.find('\0');
    const std::string_view lines = input.substr(0, nul);
    const Memory_file hex(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));
    const Memory_file serial("");

    std::vector<std::string> args = {"tavro", "--batch"};
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string_view::npos) end = lines.size();
        std::string arg(lines.substr(start, end - start));
        if (arg.find('/') != std::string::npos) return -1;  // keeps the input out of the corpus
        if (arg == "@HEX") arg = hex.Path();
        if (args.back() == "--serial-out" && arg != "-") arg = serial.Path();
        args.push_back(std::move(arg));
        start = end + 1;
    }
    for (const char* limit : {"--max-instructions", "20000", "--max-cycles", "100000"})
        args.emplace_back(limit);

    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int status = Batch_main(static_cast<int>(args.size()), argv.data());
    Fuzz_require(status >= 0 && status <= 3, "the exit status is one of the four");
    return 0;
}

}  // namespace tavro
