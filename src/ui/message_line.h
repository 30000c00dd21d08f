// Row 25: messages with key markup and hot spots, prompts, alerts.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

struct Ui;

struct Hot_spot {
    int first_column = 0, last_column = 0;
    int key = 0;
};

struct Message_state {
    std::vector<Hot_spot> Hot_spots;
    // Saved message lines (Message_stack), filled by Show_message.
};

void Show_message(Ui& ui, std::string_view text);
void Restore_message(Ui& ui);
// Shows text and waits for one of keys (any key when empty); returns it.
int Prompt(Ui& ui, std::string_view text, std::initializer_list<int> keys);
void Alert_line(Ui& ui, std::string_view text);
void Error_beep(Ui& ui);
void Click_sound(Ui& ui);

}  // namespace tavro
