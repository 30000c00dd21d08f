// Text from a file as a message shows it: a hostile file must not send
// escape sequences to the terminal nor flood it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavro {

// Control bytes, DEL and bytes that are not valid UTF-8 (or would be a C1
// control) become \xNN; a word (a run without blanks) longer than
// longest_word characters is cut there and gets "...".
std::string Shown_text(std::string_view text, std::size_t longest_word);

// The same for each line of text; the line ends stay.
std::string Shown_lines(std::string_view text, std::size_t longest_word);

// The word length messages on standard error keep: a long path stays whole.
constexpr std::size_t Message_word_limit = 100;
// Escaped only.
constexpr std::size_t Uncut = static_cast<std::size_t>(-1);

}  // namespace tavro
