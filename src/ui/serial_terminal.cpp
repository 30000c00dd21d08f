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
    output_.clear();
    base_lines_.assign(1, std::string());
    base_column_ = 0;
}

void Serial_terminal::Show(std::deque<std::string>& lines, int& column, std::uint8_t ch) {
    const auto new_line = [&] {
        lines.emplace_back();
        if (lines.size() > Line_limit) lines.pop_front();
        column = 0;
    };
    switch (ch) {
    case '\r': column = 0; return;
    case '\n': new_line(); return;
    case '\b': if (column > 0) --column; return;
    case '\a': return;
    case '\t': column = std::min(Width - 1, (column / 8 + 1) * 8); return;
    default: break;
    }
    if (column >= Width) new_line();
    std::string& line = lines.back();
    if (static_cast<int>(line.size()) <= column) line.resize(static_cast<std::size_t>(column) + 1, ' ');
    line[static_cast<std::size_t>(column)] = static_cast<char>(ch);
    ++column;
}

void Serial_terminal::Sent(std::uint8_t ch) {
    if (pty_) pty_->Write(&ch, 1);
    Sent_again(ch);
}

void Serial_terminal::Sent_again(std::uint8_t ch) {
    ++sent_count_;
    Show(lines_, column_, ch);
    output_.push_back(static_cast<char>(ch));
    if (output_.size() > Output_limit) {
        // The older half is kept only as the view it gave.
        const std::size_t half = output_.size() / 2;
        for (std::size_t i = 0; i < half; ++i)
            Show(base_lines_, base_column_, static_cast<std::uint8_t>(output_[i]));
        output_.erase(0, half);
    }
}

void Serial_terminal::Unsend(std::uint64_t n) {
    const std::size_t back = static_cast<std::size_t>(std::min<std::uint64_t>(n, output_.size()));
    output_.resize(output_.size() - back);
    sent_count_ -= std::min<std::uint64_t>(n, sent_count_);
    lines_ = base_lines_;
    column_ = base_column_;
    for (const char c : output_) Show(lines_, column_, static_cast<std::uint8_t>(c));
}

}  // namespace tavro
