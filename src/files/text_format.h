// The line formats shared by the state file and the pick list file: flags
// "T"/"F", decimal integers, reals in 23 characters, texts, CR LF line ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// A real in scientific notation right-aligned in 23 characters:
// 12 is " 1.20000000000000E+0001".
std::string Scientific_real_text(long double value);

// Builds one line after another; every line gets CR LF.
class Text_writer {
public:
    Text_writer& Flag(bool value);
    Text_writer& Int(long long value);        // followed by one blank
    Text_writer& Last_int(long long value);   // no trailing blank
    Text_writer& Real(long double value);
    Text_writer& Text(std::string_view text);
    Text_writer& Blank();
    void End_line();
    void Line(std::string_view text) { Text(text).End_line(); }

    const std::string& Content() const { return out_; }

private:
    std::string out_;
};

// The physical lines of a text file: a line ends at CR LF, CR or LF, and a
// Ctrl-Z ends the file.
std::vector<std::string> Split_text_lines(std::string_view content);

// Reads line groups one physical line at a time. The first fault sticks:
// later reads give neutral values, and ok() and Error_line() tell where the
// file went wrong, so a caller can check the whole file before using it.
class Text_reader {
public:
    explicit Text_reader(std::string_view content) : lines_(Split_text_lines(content)) {}

    // Moves to the next line; a missing line is a fault.
    void Next_line();
    bool At_end() const { return next_ >= lines_.size(); }
    // Lines after the current one up to the last that is not empty.
    std::size_t Content_lines_left() const {
        std::size_t last = lines_.size();
        while (last > next_ && lines_[last - 1].empty()) --last;
        return last - next_;
    }

    // On the current line.
    bool Flag();                                    // "T" true, any other character false
    void Skip_character();                          // the separating blank
    long long Int(long long min, long long max);    // out of range is a fault
    long double Real();                             // finite, any decimal form
    std::string Rest();                             // the rest of the line

    // A whole line of text, cut to max characters (0: not cut).
    std::string Text_line(std::size_t max = 0);

    void Fail() {
        if (ok_) {
            ok_ = false;
            error_line_ = static_cast<int>(next_);
        }
    }
    bool ok() const { return ok_; }
    int Error_line() const { return error_line_; }  // counted from 1
    int Line_number() const { return static_cast<int>(next_); }

private:
    void Skip_blanks();

    std::vector<std::string> lines_;
    std::size_t next_ = 0;  // lines taken so far; the current line is next_ - 1
    std::string_view line_;
    std::size_t pos_ = 0;
    bool ok_ = true;
    int error_line_ = 0;
};

}  // namespace tavro
