#include "core/instruction_cycle.h"

#include <array>
#include <bit>

namespace tavro {

namespace {

// By source number; 5 is a call, no vector.
constexpr std::array<std::uint16_t, 7> Vector = {0x0003, 0x000B, 0x0013, 0x001B,
                                                 0x0023, 0x0000, 0x002B};

// The sources in priority order within a level.
constexpr std::array<int, 6> Priority_order = {Source_int0,  Source_timer0, Source_int1,
                                               Source_timer1, Source_serial, Source_timer2};

constexpr std::int32_t Entry_cycles = 2;  // the hardware LCALL
constexpr std::uint8_t Highest_level_top = 2;  // main program, low, high
constexpr std::uint8_t Next_line_attribute = 0x07;

// The screen after a wait: the stop display, or the run screen again.
void After_wait_display(Simulator& sim) {
    if (sim.run.Stop_request) {
        sim.host->Refresh_state(false);
        sim.host->Show_break_cond();
    } else {
        sim.host->Prepare_run_screen(sim.s.Watch_flag != 0);
    }
}

bool Wait_full_refresh(const Simulator& sim) {
    return sim.run.Stop_request == 0 && sim.s.Watch_flag == 0;
}

}  // namespace

void Take_interrupt(Simulator& sim) {
    Machine_state& m = sim.m;
    // Bit k stands for Priority_order[k]: the first request of the high
    // level, else the first of the low one.
    const auto bit = [](unsigned flag, unsigned k) { return unsigned(flag != 0) << k; };
    const unsigned requests = bit(m.IE0 & m.EX0, 0) | bit(m.TF0 & m.ET0, 1) |
                              bit(m.IE1 & m.EX1, 2) | bit(m.TF1 & m.ET1, 3) |
                              bit((m.RI | m.TI) & m.ES, 4) | bit((m.TF2 | m.EXF2) & m.ET2, 5);
    const unsigned high = requests & (bit(m.PX0, 0) | bit(m.PT0, 1) | bit(m.PX1, 2) |
                                      bit(m.PT1, 3) | bit(m.PS, 4) | bit(m.PT2, 5));
    const unsigned chosen = high != 0 ? high : requests;
    const int level = high != 0 ? 2 : 1;
    const int source = chosen != 0 ? Priority_order[static_cast<std::size_t>(std::countr_zero(chosen))] : -1;
    if (source < 0) return;
    // Cleared before the entry decides: a refused request of these sources is lost.
    switch (source) {
    case Source_int0: m.IE0 = 0; break;
    case Source_timer0: m.TF0 = 0; break;
    case Source_int1: m.IE1 = 0; break;
    case Source_timer1: m.TF1 = 0; break;
    default: break;  // RI, TI, TF2 and EXF2 stay for the program to clear
    }
    Enter_interrupt(sim, source, level);
}

void Enter_interrupt(Simulator& sim, int source, int level) {
    Machine_state& m = sim.m;
    const std::uint8_t current = m.Level_stack[m.Level_top];
    if (current == level) return;  // same level: refused silently
    if (current > level || m.Level_top >= Highest_level_top) {
        Report_stop_or_continue(
            sim, Report{"High Level Interrupt", "is being executed", Report_kind::Plain, true});
        sim.run.Show_speed = 0;
        return;
    }

    ++m.Level_top;
    m.Level_stack[m.Level_top] = static_cast<std::uint8_t>(level);
    const std::int32_t instruction_start = m.Cycle_start;
    m.Cycle_start = m.ntp;
    Add_cycles(m, Entry_cycles);
    Stack_push(sim, static_cast<std::uint8_t>(m.PC & 0xFF));
    Stack_push(sim, static_cast<std::uint8_t>(m.PC >> 8));
    Mark_return_address(m);
    Record_nesting(sim, m.PC, static_cast<std::uint8_t>(source), static_cast<std::uint8_t>(level));

    m.PC = Vector[static_cast<std::size_t>(source)];

    // The entry's cycles reach the timers and the serial port as an
    // instruction's do (the keyboard pacing counts instructions only).
    if (Generators_armed(sim)) {
        Peripheral_step_full(sim);
    } else {
        Peripheral_step_unarmed(sim);
    }
    m.Cycle_start = instruction_start;

    if (!sim.s.Fast_flag) {
        sim.host->Show_nesting();
        sim.host->Show_interrupt_level(source, level);
        // The vector's instruction is shown as the next one, as the trace loop does.
        if ((sim.run.Stop_request || sim.s.Watch_flag) && !sim.run.Trace_over_active) {
            sim.host->Add_code_line(m.PC, Next_line_attribute);
            sim.host->Code_line_back();
        }
    }
}

void Idle_wait(Simulator& sim, bool resume) {
    Machine_state& m = sim.m;
    Run_state& run = sim.run;
    run.Last_key = '.';
    if (!resume) {
        run.Poll_limit = 255;
        run.Poll_counter = 0;
    }
    sim.host->Refresh_state(Wait_full_refresh(sim));
    sim.host->Show_run_message(Run_message::Idle);

    // The first pass is the peripheral step of the instruction that set
    // IDL; every further pass repeats its cycles, for the peripherals and the
    // cycle count alike. A limited run's cycle limit ends the wait with IDL
    // still set; the next limited run resumes it with the passes that follow.
    const std::int32_t pass = Cycles_since_start(m);
    for (bool first = !resume; m.IDL; first = false) {
        if (!first) {
            if (Total_cycles(m) >= run.Idle_cycle_limit) break;
            m.Cycle_start = m.ntp;
            Add_cycles(m, pass);
        }
        Peripheral_step(sim);
        if (m.EA && Interrupt_pending(m)) m.IDL = 0;
        if (run.Last_key == static_cast<char>(Key_esc)) {
            m.IDL = 0;
            run.Stop_request = 1;
        }
    }

    sim.host->Restore_message();
    After_wait_display(sim);
}

void Power_down_wait(Simulator& sim) {
    Machine_state& m = sim.m;
    sim.host->Refresh_state(Wait_full_refresh(sim));
    int key = sim.host->Prompt(Prompt_kind::Power_down);
    if (sim.input_tap != nullptr) key = sim.input_tap->Power_down_answer(sim, key);
    if (key == Key_alt_h) {
        // The run goes on from 0000; a Step stays a Step.
        Hardware_reset(sim);
        sim.host->Redraw_after_reset();
    } else {
        m.PD = 0;
        m.IDL = 0;
        sim.run.Stop_request = 1;
    }
    After_wait_display(sim);
}

}  // namespace tavro
