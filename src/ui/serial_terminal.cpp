#include "ui/serial_terminal.h"

#include <algorithm>

namespace tavro {

namespace {

// A Peek runs once per instruction while the receiver is free; the pseudo
// terminal is asked on every this-many-th of them only, which is still far
// more often than a byte can arrive at any baud rate.
constexpr unsigned Pty_poll_interval = 64;

}  // namespace

Serial_terminal::Serial_terminal() = default;
Serial_terminal::~Serial_terminal() = default;

bool Serial_terminal::Open_pty(std::string& error) {
    auto pty = std::make_unique<Serial_pty>();
    if (!pty->Open(error)) return false;
    pty_ = std::move(pty);
    return true;
}

const std::string& Serial_terminal::Pty_name() const {
    static const std::string none;
    return pty_ ? pty_->Name() : none;
}

bool Serial_terminal::Peek(std::uint8_t& ch, bool waiting) {
    if (input_.empty() && pty_) {
        int timeout = -1;
        if (waiting && idle_wait_ms_ > 0) {
            timeout = idle_wait_ms_;
        } else if (++pty_skip_ >= Pty_poll_interval) {
            timeout = 0;
        }
        if (timeout >= 0) {
            pty_skip_ = 0;
            std::uint8_t buffer[256];
            const std::size_t got = pty_->Read(buffer, sizeof buffer, timeout);
            input_.insert(input_.end(), buffer, buffer + got);
        }
    }
    if (input_.empty()) return false;
    ch = input_.front();
    return true;
}

void Serial_terminal::Take() {
    if (!input_.empty()) input_.pop_front();
}

void Serial_terminal::Clear_output() {
    lines_.assign(1, std::string());
    column_ = 0;
    sent_count_ = 0;
}

void Serial_terminal::Sent(std::uint8_t ch) {
    ++sent_count_;
    if (pty_) pty_->Write(&ch, 1);
    const auto new_line = [&] {
        lines_.emplace_back();
        if (lines_.size() > Line_limit) lines_.pop_front();
        column_ = 0;
    };
    switch (ch) {
    case '\r': column_ = 0; return;
    case '\n': new_line(); return;
    case '\b': if (column_ > 0) --column_; return;
    case '\a': return;
    case '\t': column_ = std::min(Width - 1, (column_ / 8 + 1) * 8); return;
    default: break;
    }
    if (column_ >= Width) new_line();
    std::string& line = lines_.back();
    if (static_cast<int>(line.size()) <= column_) line.resize(static_cast<std::size_t>(column_) + 1, ' ');
    line[static_cast<std::size_t>(column_)] = static_cast<char>(ch);
    ++column_;
}

}  // namespace tavro
