// Transport to the in-circuit emulator board. The program's own transport
// carries nothing; a test may put a recording one in its place.
#pragma once

#include <cstdint>

namespace tavro {

class Link_transport {
public:
    virtual ~Link_transport() = default;
    virtual void Link_send(std::uint8_t /*value*/) {}
    virtual std::uint8_t Link_receive() { return 0; }  // 0..15
};

}  // namespace tavro
