// A fresh simulator, a headless terminal and a Ui over them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/simulator.h"
#include "platform/headless_terminal.h"
#include "ui/ui.h"

namespace tavro {

class Ui_fixture : public testing::Test {
protected:
    std::unique_ptr<Simulator> sim = Make_simulator();
    Headless_terminal term;
    Ui ui{*sim, term};
};

}  // namespace tavro
