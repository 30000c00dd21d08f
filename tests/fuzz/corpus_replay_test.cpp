// Every file of every fuzz corpus through its target, so an input that once
// broke a reader fails the suite without a fuzzer. Each file runs in a child
// process: a broken property or a sanitizer report aborts only the child,
// and the failure names the file and shows what the child said.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets/fuzz_targets.h"

namespace tavro {

void PrintTo(const Fuzz_target& target, std::ostream* out) { *out << target.name; }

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

struct Child_outcome {
    int status = -1;  // the target's result; -100 - signal when it died
    std::string said;  // its standard error
};

Child_outcome Run_in_child(const Fuzz_target& target, const std::string& bytes) {
    Child_outcome outcome;
    const int err_fd = memfd_create("replay-err", 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Dumps of the batch target are not wanted; what goes wrong is.
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        dup2(err_fd, 2);
        const int result =
            target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        std::fflush(nullptr);
        _exit(result == 0 || result == -1 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
    char buffer[4096];
    ssize_t got;
    off_t offset = 0;
    while ((got = pread(err_fd, buffer, sizeof buffer, offset)) > 0) {
        outcome.said.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    close(err_fd);
    return outcome;
}

class Corpus_replay : public ::testing::TestWithParam<Fuzz_target> {};

TEST_P(Corpus_replay, EveryFileKeepsTheProperties) {
    const Fuzz_target& target = GetParam();
    const std::vector<fs::path> files = Corpus_files(target.name);
    // Real files and broken ones: a corpus of a handful would prove little.
    ASSERT_GE(files.size(), 5u) << "corpus of " << target.name << " is missing";
    for (const fs::path& file : files) {
        const Child_outcome outcome = Run_in_child(target, Bytes_of(file));
        EXPECT_EQ(outcome.status, 0) << file.filename().string() << ":\n" << outcome.said;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Corpus_replay, ::testing::ValuesIn(Fuzz_targets),
                         [](const ::testing::TestParamInfo<Fuzz_target>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavro
