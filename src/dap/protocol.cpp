#include "dap/protocol.h"

#include <cctype>
#include <charconv>

namespace tavro::dap {

namespace {

constexpr std::string_view Length_field = "content-length";

bool Iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

// A header field's name: letters, digits and '-'.
bool Is_field_name(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

void Frame_reader::Feed(std::string_view bytes) { buffer_.append(bytes); }

// Drops bytes up to the next "Content-Length" that may start a message;
// hunting_ stays set until a whole one begins the buffer.
void Frame_reader::Resync(std::size_t from) {
    hunting_ = true;
    for (std::size_t at = from; at < buffer_.size(); ++at) {
        if (std::tolower(static_cast<unsigned char>(buffer_[at])) != 'c') continue;
        const std::string_view rest = std::string_view(buffer_).substr(at, Length_field.size());
        if (Iequal(rest, Length_field.substr(0, rest.size()))) {
            buffer_.erase(0, at);
            hunting_ = rest.size() < Length_field.size();
            return;
        }
    }
    buffer_.clear();
}

bool Frame_reader::Next(Frame& out) {
    while (ready_.empty() && !buffer_.empty()) {
        if (hunting_) {
            Resync(0);
            if (hunting_) break;
        }
        // Header lines end at CR LF (a lone LF is taken too); a blank line ends the header.
        std::size_t pos = 0;
        std::size_t end_of_header = std::string::npos;
        long long length = -1;
        std::string fault;
        bool garbage = false;
        while (true) {
            const std::size_t line_start = pos;
            const std::size_t nl = buffer_.find('\n', pos);
            if (nl == std::string::npos) break;
            const std::string_view line = Trim(std::string_view(buffer_).substr(pos, nl - pos));
            pos = nl + 1;
            if (line.empty()) {
                end_of_header = pos;
                break;
            }
            const std::size_t colon = line.find(':');
            const std::string_view name = Trim(line.substr(0, colon));
            if (colon == std::string_view::npos || !Is_field_name(name)) {
                // Not a header at all: what follows may still hold one.
                ready_.push_back({false, {}, (colon == std::string_view::npos ? "header line without a colon: "
                                                                               : "header line with a bad name: ") +
                                                 std::string(line.substr(0, 80))});
                buffer_.erase(0, line_start);
                Resync(1);
                garbage = true;
                break;
            }
            if (!Iequal(name, Length_field)) continue;  // other fields are allowed
            const std::string_view value = Trim(line.substr(colon + 1));
            unsigned long long n = 0;
            const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || p != value.data() + value.size()) {
                fault = "Content-Length is not a number: " + std::string(value.substr(0, 40));
            } else if (n > Max_body) {
                fault = "Content-Length " + std::string(value) + " is larger than " +
                        std::to_string(Max_body) + " bytes";
            } else {
                length = static_cast<long long>(n);
            }
        }
        if (garbage) continue;
        if (end_of_header == std::string::npos) {
            // A header line of absurd length without its end cannot be a header.
            if (buffer_.size() > 64 * 1024) {
                ready_.push_back({false, {}, "a header without its end was skipped"});
                Resync(1);
                continue;
            }
            break;
        }
        if (fault.empty() && length < 0) fault = "a message without Content-Length was skipped";
        if (!fault.empty()) {
            ready_.push_back({false, {}, fault});
            buffer_.erase(0, end_of_header);
            Resync(0);
            continue;
        }
        const auto size = static_cast<std::size_t>(length);
        if (buffer_.size() - end_of_header < size) break;
        ready_.push_back({true, buffer_.substr(end_of_header, size), {}});
        buffer_.erase(0, end_of_header + size);
    }
    if (ready_.empty()) return false;
    out = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

std::string Framed(std::string_view body) {
    std::string text = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    text.append(body);
    return text;
}

}  // namespace tavro::dap
