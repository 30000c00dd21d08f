#include "debug/input_log.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/hex_digits.h"
#include "core/peripherals.h"

namespace tavro {

namespace {

constexpr const char* File_header = "tavro-inputs 1";

// Keys that change what the machine does; the others only stop a run.
bool Machine_key(int key) { return Is_generator_key(static_cast<char>(key)) || key == Key_esc; }

}  // namespace

Outside_inputs::~Outside_inputs() {
    if (record_ != nullptr) std::fclose(record_);
}

void Outside_inputs::Attach(Simulator& sim, Serial_line* live) {
    sim_ = &sim;
    live_ = live;
    record_origin_ = Now();
    sim.input_tap = this;
    sim.Attach_serial_line(this);
}

void Outside_inputs::Detach(Simulator& sim) {
    if (sim.input_tap == this) sim.input_tap = nullptr;
    if (sim.serial_line == this) sim.Attach_serial_line(live_);
    sim_ = nullptr;
}

std::uint64_t Outside_inputs::Now() const {
    return sim_ == nullptr ? 0 : at_.base + Total_cycles(sim_->m);
}

Outside_inputs::Position Outside_inputs::Save() const { return at_; }

void Outside_inputs::Restore(const Position& p) {
    if (live_ != nullptr && p.sent < at_.sent) live_->Unsend(at_.sent - p.sent);
    at_ = p;
}

void Outside_inputs::Rebase(std::uint64_t cycle) {
    at_.base = cycle - Total_cycles(sim_->m);
}

void Outside_inputs::Truncate(std::uint64_t cycle) {
    const auto drop = [&](std::vector<Logged_input>& log, std::size_t taken) {
        std::size_t keep = taken;
        while (keep < log.size() && log[keep].cycle <= cycle) ++keep;
        log.resize(keep);
    };
    drop(keys_, at_.keys);
    drop(reports_, at_.reports);
    drop(power_, at_.power);
    for (std::size_t i = at_.serial; i < serial_.size(); ++i)
        if (serial_[i].cycle > cycle) serial_[i].cycle = cycle;
}

Outside_inputs::Position Outside_inputs::Drop_before(const Position& p) {
    const auto erase = [](std::vector<Logged_input>& log, std::size_t n) {
        log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(std::min(n, log.size())));
    };
    erase(serial_, p.serial);
    erase(keys_, p.keys);
    erase(reports_, p.reports);
    erase(power_, p.power);
    at_.serial -= p.serial;
    at_.keys -= p.keys;
    at_.reports -= p.reports;
    at_.power -= p.power;
    return p;
}

std::size_t Outside_inputs::Memory_used() const {
    return (serial_.capacity() + keys_.capacity() + reports_.capacity() + power_.capacity()) *
           sizeof(Logged_input);
}

// ---- the tap ---------------------------------------------------------------

int Outside_inputs::Key(Simulator&, int polled) {
    const std::uint64_t now = Now();
    if (at_.keys < keys_.size()) {
        if (keys_[at_.keys].cycle > now) return 0;
        return keys_[at_.keys++].value;
    }
    if (Replaying()) return 0;
    if (polled != 0) {
        keys_.push_back({now, static_cast<std::uint8_t>(polled)});
        ++at_.keys;
        if (Machine_key(polled)) Write_record("key", now, static_cast<std::uint8_t>(polled));
    }
    return polled;
}

bool Outside_inputs::Report_answer(Simulator&, bool stop) {
    if (at_.reports < reports_.size()) return reports_[at_.reports++].value != 0;
    if (Replaying()) return stop;
    reports_.push_back({Now(), static_cast<std::uint8_t>(stop ? 1 : 0)});
    ++at_.reports;
    return stop;
}

int Outside_inputs::Power_down_answer(Simulator&, int key) {
    if (at_.power < power_.size()) return power_[at_.power++].value == 1 ? Key_alt_h : Key_esc;
    if (Replaying()) return key;
    power_.push_back({Now(), static_cast<std::uint8_t>(key == Key_alt_h ? 1 : 0)});
    ++at_.power;
    return key;
}

void Outside_inputs::Reset(Simulator& sim) {
    // The clock goes on through the reset.
    at_.base += Total_cycles(sim.m);
    if (!running_) Restart_record();
}

bool Outside_inputs::Output_is_new(const Simulator&) {
    return file_replay_ || Now() > replay_until_;
}

// ---- the serial line -------------------------------------------------------

bool Outside_inputs::Peek(std::uint8_t& ch, bool waiting) {
    const std::uint64_t now = Now();
    if (at_.serial < serial_.size()) {
        const Logged_input& e = serial_[at_.serial];
        if (e.cycle > now) return false;
        ch = e.value;
        return true;
    }
    if (Replaying() || live_ == nullptr) return false;
    if (!live_->Peek(ch, waiting)) return false;
    // Logged when first offered: a replay offers it from the same cycle on.
    serial_.push_back({now, ch});
    live_pending_ = true;
    Write_record("serial", now, ch);
    return true;
}

void Outside_inputs::Take() {
    if (at_.serial >= serial_.size()) return;
    if (live_pending_ && at_.serial + 1 == serial_.size()) {
        live_->Take();
        live_pending_ = false;
    }
    ++at_.serial;
}

bool Outside_inputs::Ended() {
    if (at_.serial < serial_.size()) return false;
    if (file_replay_) return true;
    if (Replaying()) return false;
    return live_ == nullptr || live_->Ended();
}

void Outside_inputs::Sent(std::uint8_t ch) {
    ++at_.sent;
    if (live_ == nullptr) return;
    if (Output_is_new(*sim_)) {
        live_->Sent(ch);
    } else {
        live_->Sent_again(ch);
    }
}

void Outside_inputs::Sent_again(std::uint8_t ch) {
    if (live_ != nullptr) live_->Sent_again(ch);
}

// ---- the file --------------------------------------------------------------

bool Outside_inputs::Read_file(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<Logged_input> serial, keys;
    std::string line;
    int number = 0;
    bool header = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto bad = [&](const std::string& why) {
            error = path + ": line " + std::to_string(number) + ": " + why + ": " + line;
            return false;
        };
        if (!header) {
            if (line.substr(first) != File_header) return bad("not a record of inputs");
            header = true;
            continue;
        }
        std::istringstream fields(line);
        std::string kind, cycle_text, value_text, rest;
        fields >> kind >> cycle_text >> value_text;
        if (fields >> rest || value_text.empty()) return bad("expected KIND CYCLE HH");
        if (kind != "serial" && kind != "key") return bad("unknown kind \"" + kind + "\"");
        std::uint64_t cycle = 0;
        for (const char c : cycle_text) {
            if (c < '0' || c > '9' || cycle > (std::numeric_limits<std::uint64_t>::max() - 9) / 10)
                return bad("bad cycle");
            cycle = cycle * 10 + static_cast<std::uint64_t>(c - '0');
        }
        const std::optional<std::uint32_t> value = Hex_number(value_text, 2, Hex_case::Either);
        if (!value) return bad("bad value");
        std::vector<Logged_input>& log = kind == "serial" ? serial : keys;
        if (!log.empty() && cycle < log.back().cycle) return bad("cycle goes back");
        log.push_back({cycle, static_cast<std::uint8_t>(*value)});
    }
    if (!header) {
        error = path + ": not a record of inputs (no \"" + File_header + "\" line)";
        return false;
    }
    serial_ = std::move(serial);
    keys_ = std::move(keys);
    reports_.clear();
    power_.clear();
    const std::uint64_t base = at_.base;
    at_ = Position{};
    at_.base = base;
    return true;
}

bool Outside_inputs::Record_to(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (record_ != nullptr) std::fclose(record_);
    record_ = f;
    record_path_ = path;
    std::fprintf(record_, "%s\n", File_header);
    std::fflush(record_);
    return true;
}

void Outside_inputs::Restart_record() {
    record_origin_ = Now();
    if (record_ == nullptr) return;
    if (std::FILE* f = std::freopen(record_path_.c_str(), "wb", record_)) {
        record_ = f;
        std::fprintf(record_, "%s\n", File_header);
        std::fflush(record_);
    } else {
        record_ = nullptr;
    }
}

void Outside_inputs::Write_record(const char* kind, std::uint64_t cycle, std::uint8_t value) {
    if (record_ == nullptr) return;
    std::fprintf(record_, "%s %llu %02X\n", kind,
                 static_cast<unsigned long long>(cycle - record_origin_), unsigned{value});
    std::fflush(record_);
}

}  // namespace tavro
