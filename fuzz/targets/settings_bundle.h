// A fresh simulator with the settings both files carry, as at start-up, and
// a byte-exact picture of it for "nothing changed".
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "core/simulator.h"
#include "debug/condition.h"
#include "files/pick_list.h"
#include "files/saved_settings.h"

namespace tavro {

struct Fuzz_settings {
    std::unique_ptr<Simulator> sim = Make_simulator();
    File_names names;
    Pick_list picks;
    Ui_settings ui;

    Fuzz_settings() {
        Load_defaults(*sim);
        Init_conditions(*sim);
        names.Default_dir = "/fuzz";
        ui.Listing_file = "/fuzz/KLEM51.LST";
    }
    Settings_refs Refs() { return {*sim, names, picks, ui}; }
};

// The machine and core settings as bytes (they hold no pointers), the rest
// as the pick list file would carry it, plus the paths it leaves out.
struct Settings_picture {
    std::vector<unsigned char> machine, settings;
    std::string texts;

    explicit Settings_picture(Fuzz_settings& b) : machine(sizeof(Machine_state)),
                                                  settings(sizeof(Sim_settings)) {
        std::memcpy(machine.data(), &b.sim->m, sizeof(Machine_state));
        std::memcpy(settings.data(), &b.sim->s, sizeof(Sim_settings));
        texts = Pick_file_content(b.Refs()) + "\n" + b.names.Default_drive + "\n" +
                b.names.Default_dir + "\n" + b.names.Default_file;
        for (const Cond_reg& c : b.sim->dbg.Cond_regs) {
            texts += '\n';
            texts.append(reinterpret_cast<const char*>(&c.compiled), sizeof c.compiled);
        }
    }
    bool operator==(const Settings_picture&) const = default;
};

}  // namespace tavro
