/*
 * Plays a queued script of input events and dump requests to the program. The list is read through
 * one index, next_, which only moves forward: Wait_event and Poll_key take input there, after
 * Run_dumps has worked off the dump items ahead of it. The Add_ methods append at the end, so more
 * can be queued midway. Wait_event resets the poll count that holds back keys in Poll_key.
 */
#include "platform/headless_terminal.h"

#include <chrono>
#include <cstdio>

#include "platform/key_decoder.h"
#include "platform/screen_dump.h"

namespace tavro {

bool Write_whole_file(const std::string& path, std::string_view text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the expression so the file is closed even after a short write; it also
    // reports errors of data still buffered.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

void Headless_terminal::Add_key(int key_code) {
    Script_item item;
    item.event = Key_event(key_code);
    items_.push_back(item);
}

void Headless_terminal::Add_raw(std::uint8_t byte) {
    Script_item item;
    item.event = Byte_event(byte);
    // Byte 0 and bytes from 128 up make no event and are dropped.
    if (item.event.kind != Input_event::None) items_.push_back(item);
}

void Headless_terminal::Add_text(std::string_view text) {
    for (char c : text) Add_raw(static_cast<std::uint8_t>(c));
}

void Headless_terminal::Add_click(int row, int column, int button) {
    Script_item item;
    item.event.kind = Input_event::Click;
    item.event.row = row;
    item.event.column = column;
    item.event.button = button;
    items_.push_back(item);
}

void Headless_terminal::Add_items(std::vector<Script_item> items) {
    for (auto& item : items) items_.push_back(std::move(item));
}

bool Headless_terminal::Input_left() const {
    for (std::size_t i = next_; i < items_.size(); ++i)
        if (items_[i].kind == Script_item::Input) return true;
    return false;
}

void Headless_terminal::Present(const Text_screen& screen, bool) {
    shown_ = screen;
    ++presents_;
}

void Headless_terminal::Run_dumps(const Text_screen& screen) {
    while (next_ < items_.size() && items_[next_].kind != Script_item::Input) {
        const Script_item& item = items_[next_++];
        std::string text = item.kind == Script_item::Dump ? Dump_text(screen)
                                                          : Dump_attributes(screen);
        if (!Write_whole_file(item.path, text))
            dump_errors_.push_back("cannot write " + item.path);
    }
}

Input_event Headless_terminal::Wait_event(const Text_screen& screen) {
    shown_ = screen;
    polls_since_wait_ = 0;
    Run_dumps(screen);
    if (next_ >= items_.size()) return {};
    return items_[next_++].event;
}

bool Headless_terminal::Next_is_key() const {
    // Looks past dumps without running them or moving next_. A click in front gives false, so keys
    // behind it stay back until Wait_event takes the click.
    std::size_t i = next_;
    while (i < items_.size() && items_[i].kind != Script_item::Input) ++i;
    return i < items_.size() && items_[i].event.kind == Input_event::Key;
}

Input_event Headless_terminal::Poll_key(const Text_screen& screen) {
    // The count stops at the patience: with 3, two polls return nothing, the third may deliver a
    // key, and so may each later poll until the next Wait_event.
    if (polls_since_wait_ < poll_patience_) ++polls_since_wait_;
    // The keys have run out while the program runs by itself: it ends now,
    // with the dumps still asked for taken of the screen as it is.
    if (end_runs_ && polls_since_wait_ >= poll_patience_ && !Input_left()) {
        shown_ = screen;
        Run_dumps(screen);
        throw Input_exhausted{};
    }
    if (!Key_waiting()) return {};
    // Moves next_ past the dumps to the key Key_waiting found; without it the line below would
    // take a dump item as input.
    Run_dumps(screen);
    return items_[next_++].event;
}

bool Headless_terminal::Key_waiting() {
    return polls_since_wait_ >= poll_patience_ && Next_is_key();
}

double Headless_terminal::Clock_seconds() {
    if (clock_) return clock_();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace tavro
