// A serial peer outside the simulated chip: a file, a pseudo terminal, the
// keys typed into the terminal window. The core asks it for bytes to receive
// and hands it what the port sends; the host supplies the object.
#pragma once

#include <cstdint>

namespace tavro {

class Serial_line {
public:
    virtual ~Serial_line() = default;

    // The next byte the line offers, left in place until Take; false when
    // none waits now. waiting: the firmware does nothing but wait for a
    // byte, so a line fed from outside may block a little before answering
    // rather than be asked again at once.
    virtual bool Peek(std::uint8_t& ch, bool waiting) = 0;

    // The receiver stored the byte Peek offered.
    virtual void Take() = 0;

    // Nothing will ever arrive again; the core then stops asking.
    virtual bool Ended() { return false; }

    // A character the port finished sending.
    virtual void Sent(std::uint8_t /*ch*/) {}

    // A character sent once more while a stretch that already ran is
    // executed again: a view shows it, nothing sends it out a second time.
    virtual void Sent_again(std::uint8_t /*ch*/) {}

    // The last n characters sent are taken back: the machine went back to
    // before they were sent. A view stops showing them.
    virtual void Unsend(std::uint64_t /*n*/) {}
};

}  // namespace tavro
