/*
 * Ends the run when a fuzz property is broken, and keeps bytes in an anonymous memory file. The
 * constructor writes the content and builds a /proc/self/fd path by which the file can be opened.
 * That path is good only until the destructor closes the descriptor.
 */
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tavro {

void Fuzz_failure(std::string_view what, const char* file, int line) {
    std::fprintf(stderr, "fuzz property broken at %s:%d: %.*s\n", file, line,
                 static_cast<int>(what.size()), what.data());
    std::abort();
}

Memory_file::Memory_file(std::string_view content) {
    fd_ = memfd_create("tavro-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) Fuzz_failure("memfd_create failed");
    std::size_t done = 0;
    while (done < content.size()) {
        // write may take fewer bytes than offered, so the loop continues from done.
        const ssize_t put = write(fd_, content.data() + done, content.size() - done);
        if (put <= 0) Fuzz_failure("writing the memory file failed");
        done += static_cast<std::size_t>(put);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

Memory_file::~Memory_file() { close(fd_); }

std::string Memory_file::Content() const {
    std::string content;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        // pread takes its own offset, so reading starts at 0 although the writes moved the
        // descriptor's position.
        const ssize_t got = pread(fd_, buffer, sizeof buffer, offset);
        if (got <= 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    return content;
}

}  // namespace tavro
