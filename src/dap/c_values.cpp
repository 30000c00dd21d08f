#include "dap/c_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dap/encoding.h"

namespace tavro::dap {

namespace {

// The text as typed, in quotes, and why it was refused.
std::string Refused(std::string_view text, std::string_view why) {
    std::string message = "\"";
    message.append(text).append("\" ").append(why);
    return message;
}

// Where byte i of the object lives in internal RAM or XDATA; null where a
// debugger write would need the chip's own rules (SFRs, CODE).
std::uint8_t* Byte_place(Simulator& sim, const C_object& o, int i) {
    Machine_state& m = sim.m;
    const auto address = static_cast<std::uint32_t>(o.address + i);
    switch (o.space) {
    case C_space::Register:
        if (static_cast<std::size_t>(i) >= o.registers.size()) return nullptr;
        return &m.Iram[static_cast<std::size_t>(((o.bank & 3) * 8 + (o.registers[static_cast<std::size_t>(i)] & 7)) & 0x7F)];
    case C_space::Data: return address < 0x80 ? &m.Iram[address] : nullptr;
    case C_space::Idata: return address < 0x100 ? &m.Iram[address] : nullptr;
    case C_space::Xdata:
    case C_space::Pdata: return address < 0x10000 ? &m.Xdata_memory[address] : nullptr;
    default: return nullptr;
    }
}

}  // namespace

bool Expandable(const C_model& model, const C_object& object) {
    if (!object.live || object.type < 0) return false;
    const C_type& t = model.Type(object.type);
    if (t.kind == C_kind::Struct || t.kind == C_kind::Array) return true;
    if (t.kind != C_kind::Pointer || t.element < 0) return false;
    const C_kind target = model.Type(t.element).kind;
    return target != C_kind::Void && target != C_kind::Function;
}

std::optional<std::string> Set_c_value(Simulator& sim, const C_model& model, const C_object& object,
                                       std::string_view text) {
    if (!object.live) return std::string("the variable is not live here");
    if (object.type < 0) return std::string("the variable has no known type");
    const C_type& t = model.Type(object.type);
    std::uint64_t bits = 0;
    int size = t.size;
    switch (t.kind) {
    case C_kind::Char:
    case C_kind::Short:
    case C_kind::Int:
    case C_kind::Long:
    case C_kind::Long_long:
    case C_kind::Pointer: {
        const std::optional<std::int64_t> v = Parse_number(text);
        if (!v) return Refused(text, "is no number");
        if (size < 8) {
            const std::int64_t max = (std::int64_t{1} << (8 * size)) - 1;
            const std::int64_t min = -(std::int64_t{1} << (8 * size - 1));
            if (*v > max || *v < min)
                return Refused(text, "does not fit " + t.name + " (" + std::to_string(size) +
                                         (size == 1 ? " byte)" : " bytes)"));
        }
        bits = static_cast<std::uint64_t>(*v);
        break;
    }
    case C_kind::Float: {
        const std::string s(text);
        char* end = nullptr;
        errno = 0;
        const float f = std::strtof(s.c_str(), &end);
        if (s.empty() || end == s.c_str() || *end != '\0' || errno == ERANGE)
            return Refused(s, "is no float");
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        bits = u;
        size = 4;
        break;
    }
    case C_kind::Bit: {
        const std::optional<std::int64_t> v = Parse_number(text);
        if (!v || (*v != 0 && *v != 1)) return std::string("a bit is 0 or 1");
        if (object.space != C_space::Bit || object.address >= 0x80)
            return std::string("this bit can be set in the SFRs scope only");
        std::uint8_t& byte = sim.m.Iram[0x20 + object.address / 8];
        const auto mask = static_cast<std::uint8_t>(1u << (object.address & 7));
        byte = static_cast<std::uint8_t>(*v ? byte | mask : byte & ~mask);
        return std::nullopt;
    }
    default: return t.name + " cannot be set as a whole: set its members or elements";
    }
    std::vector<std::uint8_t*> places;
    for (int i = 0; i < size; ++i) {
        std::uint8_t* p = Byte_place(sim, object, i);
        if (p == nullptr)
            return "a variable in " + std::string(C_space_name(object.space)) + " cannot be set here" +
                   (object.space == C_space::Sfr || object.space == C_space::Data ? ": use the SFRs scope" : "");
        places.push_back(p);
    }
    for (int i = 0; i < size; ++i) {
        *places[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
        const std::uint8_t* iram = sim.m.Iram.data();
        if (places[static_cast<std::size_t>(i)] >= iram && places[static_cast<std::size_t>(i)] < iram + 256)
            sim.m.Stack_mark[static_cast<std::size_t>(places[static_cast<std::size_t>(i)] - iram)] = Stack_plain;
    }
    return std::nullopt;
}

}  // namespace tavro::dap
