#include "files/recording.h"

#include <unistd.h>

#include <cerrno>

#include "files/temp_files.h"

namespace tavro {

namespace {

constexpr std::size_t Vcd_buffer_size = 1 << 20;

std::string Without_extension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

}  // namespace

Recording_session::~Recording_session() {
    if (vcd_ != nullptr) {
        std::fclose(vcd_);
        if (!vcd_temp_.empty()) unlink(vcd_temp_.c_str());
        Release_temp_file(vcd_held_);
    }
}

File_result Recording_session::Start(Simulator& sim, const Recording_request& request,
                                     const std::string& hex_path, const Symbol_table* symbols) {
    if (recorder_) Discard(sim);
    request_ = request;
    hex_path_ = hex_path;
    warnings_.clear();
    symbols_ = symbols != nullptr ? *symbols : Load_symbols_beside(hex_path, &warnings_);
    has_cdb_ = false;
    const std::string cdb_path = Without_extension(hex_path) + ".cdb";
    if (!hex_path.empty() && File_exists(cdb_path)) {
        std::string error;
        has_cdb_ = Read_cdb(cdb_path, cdb_, &error);
        if (!has_cdb_) warnings_ += cdb_path + ": " + error + "\n";
    }

    // Known now rather than after the whole run the files are written for.
    for (const std::string* name : {&request.coverage, &request.profile}) {
        if (name->empty()) continue;
        if (const File_result place = Check_output_place(*name); !place.ok)
            return {false, *name + ": " + place.error, place.read_only};
    }

    Recorder_setup setup;
    setup.coverage = !request.coverage.empty();
    setup.profile = !request.profile.empty();
    if (!request.vcd.empty()) {
        const Termination_held held;
        std::string target = Resolve_path(request.vcd);
        const int fd = Open_output(target, vcd_temp_);
        if (fd < 0) return {false, request.vcd + ": " + Error_text(errno)};
        vcd_ = fdopen(fd, "wb");
        if (vcd_ == nullptr) {
            const int e = errno;
            close(fd);
            if (!vcd_temp_.empty()) unlink(vcd_temp_.c_str());
            return {false, request.vcd + ": " + Error_text(e)};
        }
        std::setvbuf(vcd_, nullptr, _IOFBF, Vcd_buffer_size);
        vcd_held_ = Hold_temp_file(vcd_temp_);
        request_.vcd = target;
        setup.vcd = vcd_;
    }
    // Coverage counts each function's calls as the profile does.
    if (setup.profile || setup.coverage) {
        setup.functions = Profile_functions(has_cdb_ ? &cdb_ : nullptr, symbols_);
        // Without the linker's names or the .cdb the labels are a listing's,
        // loop labels among them: the called ones make the functions then.
        const std::string base = Without_extension(hex_path);
        setup.by_call = !has_cdb_ && !File_exists(base + ".map") &&
                        !File_exists(base + ".noi");
    }
    by_call_ = setup.by_call;
    recorder_ = std::make_unique<Recorder>(sim, std::move(setup));
    sim.dbg.Recording = recorder_.get();
    return {};
}

void Recording_session::Discard(Simulator& sim) {
    if (sim.dbg.Recording == recorder_.get()) sim.dbg.Recording = nullptr;
    recorder_.reset();
    if (vcd_ != nullptr) {
        std::fclose(vcd_);
        vcd_ = nullptr;
        if (!vcd_temp_.empty()) unlink(vcd_temp_.c_str());
        Release_temp_file(vcd_held_);
        vcd_held_ = -1;
    }
}

const std::vector<std::uint64_t>* Recording_session::Counts() const {
    if (recorder_ && recorder_->Coverage_on()) return &recorder_->Counts();
    return last_counts_.empty() ? nullptr : &last_counts_;
}

File_result Recording_session::Stop(Simulator& sim) {
    if (!recorder_) return {};
    if (sim.dbg.Recording == recorder_.get()) sim.dbg.Recording = nullptr;
    Recorder& r = *recorder_;
    r.Finish(sim);
    File_result result;
    const auto keep_first = [&](const std::string& name, File_result f) {
        if (!f.ok && result.ok) result = {false, name + ": " + f.error};
    };
    // The waveform first: on a stream it is still coming, and the other
    // files follow it rather than cut into it.
    if (vcd_ != nullptr) {
        const Termination_held held;
        int error_number = 0;
        if (std::fflush(vcd_) != 0 || std::ferror(vcd_)) error_number = errno != 0 ? errno : EIO;
        const bool in_place = vcd_temp_.empty();  // a device or a pipe
        if (error_number == 0 && !in_place && fsync(fileno(vcd_)) != 0) error_number = errno;
        if (std::fclose(vcd_) != 0 && error_number == 0) error_number = errno != 0 ? errno : EIO;
        vcd_ = nullptr;
        if (error_number == 0 && !in_place && rename(vcd_temp_.c_str(), request_.vcd.c_str()) != 0) {
            error_number = errno;
        }
        if (error_number != 0) {
            if (!in_place) unlink(vcd_temp_.c_str());
            keep_first(request_.vcd, File_result{false, Error_text(error_number)});
        }
        Release_temp_file(vcd_held_);
        vcd_held_ = -1;
    }
    if (!request_.coverage.empty()) {
        const auto sources = Coverage_sources(hex_path_, has_cdb_ ? &cdb_ : nullptr, symbols_, by_call_);
        keep_first(request_.coverage,
                   Replace_file(request_.coverage, Lcov_text(sources, r.Counts(), r.Calls_by_address())));
    }
    if (!request_.profile.empty()) {
        keep_first(request_.profile,
                   Replace_file(request_.profile, Profile_text(r.Profile(), r.Instructions(), r.Cycles(), sim.m.Fre)));
    }
    last_counts_ = r.Counts();
    recorder_.reset();
    return result;
}

std::vector<std::string> Files_beside_program(const std::string& hex_path) {
    std::vector<std::string> files;
    if (hex_path.empty()) return files;
    const std::string base = Without_extension(hex_path);
    for (const char* extension : {".cdb", ".map", ".noi", ".rst", ".lst"}) {
        if (File_exists(base + extension)) files.push_back(base + extension);
    }
    return files;
}

}  // namespace tavro
