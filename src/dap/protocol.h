// The debug adapter's wire format: messages of JSON, each after a header
// "Content-Length: N" and a blank line.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace tavro::dap {

// One result of the framing: the body of a message, or what was wrong with
// the bytes it had to skip.
struct Frame {
    bool ok = true;
    std::string body;   // ok: the message text
    std::string error;  // !ok: a one-line description
};

// Cuts the byte stream into message bodies. A header it cannot use is
// reported and skipped up to the next "Content-Length", so one bad message
// does not end the session.
class Frame_reader {
public:
    // Larger bodies are refused rather than buffered.
    static constexpr std::size_t Max_body = 16u << 20;

    void Feed(std::string_view bytes);
    // The next complete frame; false when more bytes are needed.
    bool Next(Frame& out);
    // Bytes left over at the end of input that made no whole message.
    bool Pending() const { return !buffer_.empty(); }

private:
    void Resync(std::size_t from);

    std::string buffer_;
    std::deque<Frame> ready_;
    bool hunting_ = false;  // skipping bytes after a fault
};

// A message body with its header, ready to write.
std::string Framed(std::string_view body);

}  // namespace tavro::dap
