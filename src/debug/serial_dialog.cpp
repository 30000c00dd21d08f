/*
 * Parses a text script of send, expect and wait steps, one to a line, and plays it against the
 * simulated serial port. Parse_serial_dialog turns the text into steps with their durations in
 * machine cycles, and Serial_dialog works through them in order. Peek and Take hand out the bytes
 * of a send, Sent collects what the simulated program transmits and tests it against an expect,
 * and Check ends a wait or fails an expect whose time is up. These calls share the current step,
 * its start cycle and the received text, and Finish_step and Begin_step move on from one step to
 * the next. A wait ends only through Check, so the caller has to call it once the cycle named by
 * Deadline is reached.
 */
#include "debug/serial_dialog.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "core/hex_digits.h"

namespace tavro {

namespace {

constexpr const char* Default_within = "1s";
constexpr std::size_t Failure_tail = 200;  // bytes of what was received shown

// Appends the parts (g++ 12 warns falsely on "text" + std::string).
std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const std::string_view p : parts) out.append(p);
    return out;
}

bool Is_blank(char c) { return c == ' ' || c == '\t'; }

// Drops a carriage return as well as blanks, so that lines ending in CR LF parse like those ending
// in LF. The result is a view into the same characters, valid as long as they are.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (Is_blank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (Is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A quoted text at the start of s: its source and bytes; s moves past it.
bool Take_quoted(std::string_view& s, std::string& source, std::string& bytes, std::string& error) {
    // The bytes are appended, so the caller passes an empty string. On failure s stays where it
    // was, while bytes may already hold the part read so far.
    if (s.empty() || s.front() != '"') {
        error = "a quoted text is missing";
        return false;
    }
    std::size_t i = 1;
    for (;;) {
        if (i >= s.size()) {
            error = "the text has no closing quote";
            return false;
        }
        const char c = s[i];
        // Only an unescaped quote gets here, as the escapes below are consumed together with the
        // character after the backslash.
        if (c == '"') break;
        if (c != '\\') {
            bytes += c;
            ++i;
            continue;
        }
        if (i + 1 >= s.size()) {
            error = "the text has no closing quote";
            return false;
        }
        const char e = s[i + 1];
        i += 2;
        switch (e) {
        case 'r': bytes += '\r'; break;
        case 'n': bytes += '\n'; break;
        case 't': bytes += '\t'; break;
        case '\\': bytes += '\\'; break;
        case '"': bytes += '"'; break;
        case 'x': {
            // i already stands on the first digit. A digit past the end counts as -1, so a cut-off
            // escape gives the same error as a wrong character. With \x41 the byte is 4 * 16 + 1 =
            // 65, the letter A.
            const int hi = i < s.size() ? Hex_digit(s[i], Hex_case::Either) : -1;
            const int lo = i + 1 < s.size() ? Hex_digit(s[i + 1], Hex_case::Either) : -1;
            if (hi < 0 || lo < 0) {
                error = "\\x needs two hexadecimal digits";
                return false;
            }
            bytes += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            error = Cat({"unknown escape \\", std::string_view(&e, 1)});
            return false;
        }
    }
    // i is the index of the closing quote. For "OK" followed by an option, i is 3: the source is
    // the two characters from index 1, with escapes left as written, and four characters are
    // removed.
    source = std::string(s.substr(1, i - 1));
    s.remove_prefix(i + 1);
    return true;
}

// Returns an empty word when nothing is left, which the callers report as a missing step or
// duration.
std::string_view Take_word(std::string_view& s) {
    s = Trim(s);
    std::size_t n = 0;
    while (n < s.size() && !Is_blank(s[n])) ++n;
    const std::string_view word = s.substr(0, n);
    s.remove_prefix(n);
    s = Trim(s);
    return word;
}

// Where a comment starts: a # outside the quotes.
std::size_t Comment_start(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Skips the escaped character, so that \" does not end the quoted part and a # after it
        // still belongs to the text.
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '#' && !quoted) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Takes rest by value and consumes it word by word. On failure the step may be half filled, and
// the caller drops it.
bool Parse_step(std::string_view rest, long double tcy, Dialog_step& step, std::string& error) {
    const std::string_view keyword = Take_word(rest);
    const auto duration = [&](std::string_view word) {
        const std::optional<std::uint64_t> cycles = Parse_dialog_duration(word, tcy);
        if (!cycles) {
            error = word.empty() ? "a duration is missing"
                                 : Cat({"\"", word, "\" is no duration (250us, 20ms, 2s or 100000cycles)"});
            return false;
        }
        step.cycles = *cycles;
        step.duration_source = std::string(word);
        return true;
    };
    if (keyword == "wait") {
        step.kind = Dialog_step_kind::Wait;
        if (!duration(Take_word(rest))) return false;
    } else if (keyword == "send" || keyword == "expect") {
        step.kind = keyword == "send" ? Dialog_step_kind::Send : Dialog_step_kind::Expect;
        if (!Take_quoted(rest, step.text_source, step.text, error)) return false;
        rest = Trim(rest);
        const char* option = step.kind == Dialog_step_kind::Send ? "every" : "within";
        if (step.kind == Dialog_step_kind::Expect) {
            step.duration_source = Default_within;
            // The default has a form the parser accepts, so the result can be used without a test.
            // A duration given after "within" overwrites both fields.
            step.cycles = *Parse_dialog_duration(Default_within, tcy);
        }
        if (!rest.empty()) {
            const std::string_view word = Take_word(rest);
            if (word != option) {
                error = Cat({"\"", word, "\" where ", option, " or the line's end belongs"});
                return false;
            }
            if (!duration(Take_word(rest))) return false;
        }
    } else {
        error = keyword.empty() ? "a step is missing"
                                : Cat({"unknown step \"", keyword, "\" (send, expect or wait)"});
        return false;
    }
    // Catches what follows a complete step, such as a second word after the duration of a wait.
    if (!Trim(rest).empty()) {
        error = Cat({"unexpected \"", Trim(rest), "\" at the end"});
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::uint64_t> Parse_dialog_duration(std::string_view text, long double tcy) {
    std::size_t n = 0;
    while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) ++n;
    const std::string number(text.substr(0, n));
    const std::string_view unit = text.substr(n);
    // The test for an empty number comes first, as front and back need a character. At most 15
    // characters also keep a whole number well inside 64 bits, so stoull below cannot overflow.
    if (number.empty() || number.front() == '.' || number.back() == '.' ||
        number.find('.') != number.rfind('.') || number.size() > 15) {
        return std::nullopt;
    }
    const long double value = std::strtold(number.c_str(), nullptr);
    long double seconds = 0;
    if (unit == "cycles") {
        if (number.find('.') != std::string::npos) return std::nullopt;
        return static_cast<std::uint64_t>(std::stoull(number));
    } else if (unit == "us") {
        seconds = value * 1e-6L;
    } else if (unit == "ms") {
        seconds = value * 1e-3L;
    } else if (unit == "s") {
        seconds = value;
    } else {
        return std::nullopt;
    }
    // tcy is the length of a machine cycle in seconds. With 1e-6, 250us gives 250 cycles. The
    // result is rounded to the nearest cycle, so less than half a cycle becomes 0.
    return static_cast<std::uint64_t>(std::llroundl(seconds / tcy));
}

bool Parse_serial_dialog(std::string_view text, long double tcy, std::vector<Dialog_step>& steps,
                         std::string& error) {
    // Stops at the first bad line, with the steps of the lines before it left in the vector. A
    // text without steps is accepted and gives an empty vector.
    steps.clear();
    int number = 0;
    while (!text.empty()) {
        // Blank and comment lines count too, so that the number matches the one an editor shows.
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Kept with its comment for the error message, while the parser gets the line without it.
        const std::string_view whole = Trim(line);
        line = Trim(line.substr(0, Comment_start(line)));
        if (line.empty()) continue;
        Dialog_step step;
        step.line = number;
        std::string why;
        if (!Parse_step(line, tcy, step, why)) {
            error = "line " + std::to_string(number) + ": " + why + ": " + std::string(whole);
            return false;
        }
        steps.push_back(std::move(step));
    }
    return true;
}

// Writes the escapes that Take_quoted reads, so the output can be pasted between quotes into a
// dialog.
std::string Escape_dialog_text(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        // A plain char may be signed; bytes from 0x80 up would then be negative and give wrong
        // hexadecimal digits.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
            if (u >= 0x20 && u < 0x7F) {
                out += c;
            } else {
                out += "\\x";
                Append_hex(out, u, 2);
            }
        }
    }
    return out;
}

Serial_dialog::Serial_dialog(Simulator& sim, std::vector<Dialog_step> steps,
                             std::function<void(const std::string&)> progress)
    : sim_(sim), steps_(std::move(steps)), progress_(std::move(progress)) {
    // The first step starts its clock here, and steps that need no time are passed at once, so
    // progress may be called before the constructor returns. Without steps the dialog is done
    // immediately.
    Begin_step();
}

bool Serial_dialog::Peek(std::uint8_t& ch, bool) {
    if (state_ != Dialog_state::Running || steps_[step_].kind != Dialog_step_kind::Send) return false;
    if (Now() < next_byte_) return false;
    // The index is valid because Begin_step passes over empty texts and Take leaves the step after
    // its last byte. Nothing is consumed: the same byte is offered until Take.
    ch = static_cast<std::uint8_t>(steps_[step_].text[sent_]);
    return true;
}

void Serial_dialog::Take() {
    if (state_ != Dialog_state::Running || steps_[step_].kind != Dialog_step_kind::Send) return;
    const Dialog_step& step = steps_[step_];
    ++sent_;
    // The pause counts from when the byte was taken, not from when it was due. With 100 cycles
    // between bytes, one due at 1100 but taken at 1130 puts the next at 1230.
    next_byte_ = Now() + step.cycles;
    if (sent_ == step.text.size()) Finish_step("sent \"" + step.text_source + "\"");
}

void Serial_dialog::Sent(std::uint8_t ch) {
    // Collected during sends and waits too, so that an answer arriving early is still there when
    // its expect begins.
    received_ += static_cast<char>(ch);
    if (state_ == Dialog_state::Running && steps_[step_].kind == Dialog_step_kind::Expect && Match()) {
        Finish_step("received \"" + steps_[step_].text_source + "\"");
    }
}

bool Serial_dialog::Match() {
    const std::size_t at = received_.find(steps_[step_].text);
    if (at == std::string::npos) return false;
    // Drops the match and what came before it, and keeps the rest for the next expect. With
    // "abOKcd" and "OK" found at 2, four characters go and "cd" stays.
    received_.erase(0, at + steps_[step_].text.size());
    return true;
}

std::optional<std::uint64_t> Serial_dialog::Deadline() const {
    if (state_ != Dialog_state::Running) return std::nullopt;
    const Dialog_step& step = steps_[step_];
    // A send has no time limit; it lasts until its bytes have been taken.
    if (step.kind == Dialog_step_kind::Send) return std::nullopt;
    return step_start_ + step.cycles;
}

void Serial_dialog::Check() {
    if (state_ != Dialog_state::Running) return;
    const std::optional<std::uint64_t> deadline = Deadline();
    // The deadline itself counts as reached: a wait of 50 cycles begun at 1000 ends at the first
    // check at 1050 or later.
    if (!deadline || Now() < *deadline) return;
    const Dialog_step& step = steps_[step_];
    if (step.kind == Dialog_step_kind::Wait) {
        Finish_step("waited " + step.duration_source);
        return;
    }
    const std::string_view tail =
        std::string_view(received_).substr(received_.size() > Failure_tail ? received_.size() - Failure_tail : 0);
    failure_ = "dialog line " + std::to_string(step.line) + ": \"" + step.text_source +
               "\" not received within " + step.duration_source + "; last received: \"" +
               Escape_dialog_text(tail) + "\"";
    // step_ stays on the failed step. From here on Peek offers nothing, and Take and Check return
    // at once.
    state_ = Dialog_state::Failed;
}

// A new step may change when the run must stop next: the run is ended
// after this instruction (or IDLE pass) so that its caller looks again.
void Serial_dialog::Finish_step(const std::string& what) {
    // Reported before step_ moves on, as the line number is that of the finished step.
    if (progress_) {
        progress_("dialog line " + std::to_string(steps_[step_].line) + ": " + what + " at cycle " +
                  std::to_string(Now()));
    }
    ++step_;
    // Fast_run does not clear this flag, so a caller that goes on sets it back to 0 first, or the
    // next run ends at its first check. The idle limit needs no such care, as Fast_run works it
    // out anew.
    sim_.run.Stop_request = 1;
    sim_.run.Idle_cycle_limit = Now();
    Begin_step();
}

void Serial_dialog::Begin_step() {
    // Loops until a step needs time or input: a wait of 0 and an empty send are passed in the same
    // cycle, and a send with text after them becomes the current step.
    for (;;) {
        if (step_ >= steps_.size()) {
            state_ = Dialog_state::Done;
            return;
        }
        step_start_ = Now();
        sent_ = 0;
        // The first byte of a send is due at once; the pause applies between bytes.
        next_byte_ = step_start_;
        const Dialog_step& step = steps_[step_];
        // Match removes what it finds from the received text, so it must run just once per expect
        // here, and not for other kinds of step.
        const bool done_at_once = (step.kind == Dialog_step_kind::Send && step.text.empty()) ||
                                  (step.kind == Dialog_step_kind::Expect && Match()) ||
                                  (step.kind == Dialog_step_kind::Wait && step.cycles == 0);
        if (!done_at_once) return;
        if (progress_) {
            progress_("dialog line " + std::to_string(step.line) + ": " +
                      (step.kind == Dialog_step_kind::Expect ? "received \"" + step.text_source + "\""
                       : step.kind == Dialog_step_kind::Send ? "sent \"\""
                                                             : "waited " + step.duration_source) +
                      " at cycle " + std::to_string(Now()));
        }
        ++step_;
    }
}

}  // namespace tavro
