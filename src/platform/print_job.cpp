#include "platform/print_job.h"

#include <signal.h>
#include <sys/wait.h>

namespace tavro {

bool Print_job::Open() {
    Close();
    failed_ = false;
    // A printer that goes away while the job is written must not end the program.
    signal(SIGPIPE, SIG_IGN);
    pipe_ = popen("lpr", "w");
    return pipe_ != nullptr;
}

bool Print_job::Write(std::string_view text) {
    if (pipe_ == nullptr) return false;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), pipe_) != text.size())
        failed_ = true;
    return !failed_;
}

bool Print_job::Close() {
    if (pipe_ == nullptr) return true;
    const int status = pclose(pipe_);
    pipe_ = nullptr;
    return !failed_ && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Print_text(std::string_view text) {
    Print_job job;
    if (!job.Open()) return false;
    const bool written = job.Write(text);
    return job.Close() && written;
}

}  // namespace tavro
