// A job for the printer "LPT1": the text goes to lpr, which prints it when
// the job is closed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tavro {

class Print_job {
public:
    Print_job() = default;
    Print_job(const Print_job&) = delete;
    Print_job& operator=(const Print_job&) = delete;
    ~Print_job() { Close(); }

    // Starts lpr; false when it cannot be run.
    bool Open();
    bool Write(std::string_view text);
    // Ends the job; false when lpr did not take it.
    bool Close();
    bool Is_open() const { return pipe_ != nullptr; }

private:
    std::FILE* pipe_ = nullptr;
    bool failed_ = false;
};

// Prints text as one job; false when it could not be handed over.
bool Print_text(std::string_view text);

}  // namespace tavro
