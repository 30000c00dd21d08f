// The files of a recording: the lcov tracefile (files/coverage_file.h), the
// flat profile (files/profile_file.h) and the value change dump, with what
// they need from the files beside the HEX (the .cdb's C lines and functions,
// the listing's assembler lines, the symbols).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "debug/recorder.h"
#include "files/cdb.h"
#include "files/coverage_file.h"
#include "files/file_system.h"
#include "files/profile_file.h"
#include "files/symbols.h"

namespace tavro {

// Which files to write; an empty name leaves that one out.
struct Recording_request {
    std::string coverage;
    std::string profile;
    std::string vcd;
    bool Any() const { return !coverage.empty() || !profile.empty() || !vcd.empty(); }
};

// Finds the .cdb and the symbols beside the HEX, attaches a Recorder to the
// simulator and writes the files when stopped. Each file is written into a
// temporary file beside its name first and renamed over it only when
// complete, so a failure leaves an old file as it was.
class Recording_session {
public:
    Recording_session() = default;
    Recording_session(const Recording_session&) = delete;
    Recording_session& operator=(const Recording_session&) = delete;
    ~Recording_session();

    // symbols: the program's symbols when the caller has them, else those
    // beside hex_path are read. Nothing is attached on failure.
    File_result Start(Simulator& sim, const Recording_request& request,
                      const std::string& hex_path, const Symbol_table* symbols = nullptr);
    // Detaches the recorder and writes the files; the first failure is returned.
    File_result Stop(Simulator& sim);
    void Discard(Simulator& sim);
    bool Active() const { return recorder_ != nullptr; }
    const Recorder* Current() const { return recorder_.get(); }
    // Executions per address of the recording under way, else of the last
    // one; nullptr when neither counted (no coverage and no profile asked).
    const std::vector<std::uint64_t>* Counts() const;
    const std::string& Warnings() const { return warnings_; }

private:
    Recording_request request_;
    std::string hex_path_;
    Symbol_table symbols_;
    Cdb_info cdb_;
    bool has_cdb_ = false;
    bool by_call_ = false;
    std::unique_ptr<Recorder> recorder_;
    std::FILE* vcd_ = nullptr;
    std::string vcd_temp_;
    int vcd_held_ = -1;
    std::string warnings_;
    std::vector<std::uint64_t> last_counts_;
};

// The files beside the HEX that a run reads the program's symbols and C
// lines from, those that exist: no output may take their place.
std::vector<std::string> Files_beside_program(const std::string& hex_path);

}  // namespace tavro
