// The README's example of a script runs as the README says.
#include "e2e/interactive_support.h"

namespace tavro::e2e {
namespace {

// The lines the README's printf writes: its quoted words after '%s\n'.
std::vector<std::string> Readme_script_lines() {
    std::ifstream in(fs::path(TAVRO_SOURCE_DIR) / "README.md");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        const std::string head = "    printf '%s\\n' ";
        if (!line.starts_with(head) || line.find("> keys.txt") == std::string::npos) continue;
        std::string_view rest = std::string_view(line).substr(head.size());
        while (rest.starts_with("'")) {
            const std::size_t end = rest.find('\'', 1);
            lines.emplace_back(rest.substr(1, end - 1));
            rest.remove_prefix(end + 1);
            while (rest.starts_with(" ")) rest.remove_prefix(1);
        }
    }
    return lines;
}

TEST_F(Interactive_test, TheReadmeScriptExampleStepsTwiceAndQuits) {
    const std::vector<std::string> lines = Readme_script_lines();
    ASSERT_EQ(lines.size(), 2u);
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "examples/demo.hex", dir / "demo.hex");
    ASSERT_EQ(Run(script, "demo.hex"), 0) << Read("err.txt");
    EXPECT_EQ(At("steps.txt", 7, 2, 16), "0000 020030 LJMP") << Read("steps.txt");
    EXPECT_EQ(At("steps.txt", 8, 2, 15), "0030 75815F MOV");
    EXPECT_TRUE(fs::exists(dir / "TAVRO.PCK"));
}

}  // namespace
}  // namespace tavro::e2e
