// Shared pieces of the fuzz targets. Each target is a plain function so that
// the libFuzzer drivers and the corpus replay test call the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavro {

// A property the target checks was broken: prints where and aborts, so the
// fuzzer keeps the input and the replay test fails on it.
// (std::source_location is not there with clang 14 on libstdc++ 12.)
[[noreturn]] void Fuzz_failure(std::string_view what, const char* file = __builtin_FILE(),
                               int line = __builtin_LINE());

inline void Fuzz_require(bool holds, std::string_view what, const char* file = __builtin_FILE(),
                         int line = __builtin_LINE()) {
    if (!holds) Fuzz_failure(what, file, line);
}

// The input as a file that exists only in memory (memfd), reachable by a
// path like any file: nothing is left on disk, whatever the input holds.
class Memory_file {
public:
    explicit Memory_file(std::string_view content);
    Memory_file(const std::uint8_t* data, std::size_t size)
        : Memory_file(std::string_view(reinterpret_cast<const char*>(data), size)) {}
    ~Memory_file();
    Memory_file(const Memory_file&) = delete;
    Memory_file& operator=(const Memory_file&) = delete;

    const std::string& Path() const { return path_; }
    std::string Content() const;  // as it stands now

private:
    int fd_ = -1;
    std::string path_;
};

inline std::string_view As_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tavro
