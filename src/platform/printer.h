// The printer "LPT1": jobs go to lpr when it is on PATH.
#pragma once

#include <cstdint>

namespace tavro {

constexpr std::uint8_t Printer_ready_status = 0x90;

// 90 hex (ready) when lpr can be run, otherwise a not-ready status (08 hex).
std::uint8_t Printer_status();

}  // namespace tavro
