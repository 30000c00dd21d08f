// Every file of every fuzz corpus through its target, so an input that once
// broke a reader fails the suite without a fuzzer. A broken property aborts
// with its text; a sanitizer build reports memory faults as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets/fuzz_targets.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Corpus_files(std::string_view target) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(TAVRO_SOURCE_DIR) / "fuzz" / "corpus" / target;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void PrintTo(const Fuzz_target& target, std::ostream* out) { *out << target.name; }

namespace {

class Corpus_replay : public ::testing::TestWithParam<Fuzz_target> {};

TEST_P(Corpus_replay, EveryFileKeepsTheProperties) {
    const Fuzz_target& target = GetParam();
    const std::vector<fs::path> files = Corpus_files(target.name);
    // Real files and broken ones: a corpus of a handful would prove little.
    ASSERT_GE(files.size(), 5u) << "corpus of " << target.name << " is missing";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = Bytes_of(file);
        // The batch target prints the dumps its options ask for; standard
        // error stays, so a broken property is seen.
        ::testing::internal::CaptureStdout();
        const int result =
            target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(result == 0 || result == -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Corpus_replay, ::testing::ValuesIn(Fuzz_targets),
                         [](const ::testing::TestParamInfo<Fuzz_target>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavro
