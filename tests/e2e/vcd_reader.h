// A small reader of value change dumps, as the recording tests read them
// back: the declared wires and every change of each, in time order.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tavro::e2e {

struct Vcd_change {
    std::uint64_t time = 0;
    unsigned value = 0;
};

struct Vcd_wire {
    int width = 0;
    std::vector<Vcd_change> changes;  // the first one is the $dumpvars value

    // The value the wire holds at time t.
    unsigned At(std::uint64_t t) const {
        unsigned v = 0;
        for (const Vcd_change& c : changes) {
            if (c.time > t) break;
            v = c.value;
        }
        return v;
    }
    // Times at which the value changed (the initial value excluded).
    std::vector<std::uint64_t> Edges() const {
        std::vector<std::uint64_t> t;
        for (std::size_t i = 1; i < changes.size(); ++i) t.push_back(changes[i].time);
        return t;
    }
};

struct Vcd_file {
    bool ok = false;
    std::string error;
    std::string timescale;
    std::map<std::string, Vcd_wire> wires;  // by name
    std::uint64_t last_time = 0;
};

// Times must not go back and every change must name a declared wire with a
// value of its width; anything else is an error.
inline Vcd_file Read_vcd(const std::string& text) {
    Vcd_file f;
    std::istringstream in(text);
    std::map<std::string, std::string> name_of;  // id -> name
    std::string word;
    std::uint64_t now = 0;
    bool any_time = false;
    const auto fail = [&](const std::string& why) {
        f.ok = false;
        f.error = why;
        return f;
    };
    const auto change = [&](const std::string& id, const std::string& bits) -> bool {
        const auto it = name_of.find(id);
        if (it == name_of.end()) return false;
        Vcd_wire& w = f.wires[it->second];
        if (bits.empty() || bits.size() > static_cast<std::size_t>(w.width)) return false;
        unsigned v = 0;
        for (char c : bits) {
            if (c != '0' && c != '1') return false;
            v = v * 2 + unsigned(c - '0');
        }
        w.changes.push_back({now, v});
        return true;
    };
    bool definitions = true;
    while (in >> word) {
        if (definitions) {
            if (word == "$var") {
                std::string type, width, id, name, end;
                in >> type >> width >> id >> name;
                while (in >> end && end != "$end") {}
                f.wires[name].width = std::stoi(width);
                name_of[id] = name;
            } else if (word == "$timescale") {
                std::string part;
                while (in >> part && part != "$end") f.timescale += (f.timescale.empty() ? "" : " ") + part;
            } else if (word == "$enddefinitions") {
                definitions = false;
                in >> word;
            } else if (word[0] == '$' && word != "$end" && word != "$upscope") {
                std::string part;
                while (in >> part && part != "$end") {}
            }
            continue;
        }
        if (word == "$dumpvars" || word == "$end") continue;
        if (word[0] == '#') {
            const std::uint64_t t = std::stoull(word.substr(1));
            if (any_time && t < now) return fail("time goes back at " + word);
            now = t;
            any_time = true;
            f.last_time = t;
        } else if (word[0] == 'b') {
            std::string id;
            in >> id;
            if (!change(id, word.substr(1))) return fail("bad vector change " + word + " " + id);
        } else if (word[0] == '0' || word[0] == '1') {
            if (!change(word.substr(1), word.substr(0, 1))) return fail("bad change " + word);
        } else {
            return fail("unexpected " + word);
        }
    }
    if (definitions) return fail("no $enddefinitions");
    f.ok = true;
    return f;
}

}  // namespace tavro::e2e
