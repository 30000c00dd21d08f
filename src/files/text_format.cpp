/*
 * Turns values into the text forms of a line-based file and reads them back. Text_writer appends
 * each item to one string until End_line closes the line. Text_reader splits the whole content
 * first; Next_line must come before the reads of a line, which then move pos_ along it. The first
 * fault clears ok_, after which reads stay where they are and return fallback values, so a caller
 * can run through a whole file and ask ok() at the end.
 */
#include "files/text_format.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tavro {

// to_chars and from_chars, unlike printf and strtold, ignore the locale the
// terminal code may have set.
std::string Scientific_real_text(long double value) {
    // Infinity and NaN are written as zero; to_chars would give "inf" or "nan", which have no
    // exponent to split off below.
    if (!std::isfinite(value)) value = 0.0L;
    char buffer[64];
    // Fourteen decimals make a mantissa of 16 characters; the sign column, "E+" and four exponent
    // digits bring it to 23. For 12 the buffer holds 1.20000000000000e+01.
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, 14);
    std::string_view text(buffer, static_cast<std::size_t>(done.ptr - buffer));
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t e = text.find('e');
    const std::string_view mantissa = text.substr(0, e);
    int exponent = 0;
    std::string_view digits = text.substr(e + 1);
    const bool exponent_negative = !digits.empty() && digits.front() == '-';
    // The sign is already kept in exponent_negative, and from_chars takes no plus sign.
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    std::string result(negative ? "-" : " ");
    result += mantissa;
    result += exponent_negative ? "E-" : "E+";
    const std::string exponent_text = std::to_string(exponent);
    // Exponent 1 becomes 0001. The test also keeps the unsigned subtraction from wrapping.
    result.append(exponent_text.size() < 4 ? 4 - exponent_text.size() : 0, '0');
    result += exponent_text;
    return result;
}

Text_writer& Text_writer::Flag(bool value) {
    out_ += value ? 'T' : 'F';
    return *this;
}

Text_writer& Text_writer::Int(long long value) {
    out_ += std::to_string(value);
    out_ += ' ';
    return *this;
}

Text_writer& Text_writer::Last_int(long long value) {
    out_ += std::to_string(value);
    return *this;
}

// Two reals in a row need Blank() between them: a negative second one puts its minus in the first
// column, and Text_reader::Real would take both as one token.
Text_writer& Text_writer::Real(long double value) {
    out_ += Scientific_real_text(value);
    return *this;
}

Text_writer& Text_writer::Text(std::string_view text) {
    out_ += text;
    return *this;
}

Text_writer& Text_writer::Blank() {
    out_ += ' ';
    return *this;
}

void Text_writer::End_line() { out_ += "\r\n"; }

std::vector<std::string> Split_text_lines(std::string_view content) {
    const std::size_t eof = content.find('\x1A');
    if (eof != std::string_view::npos) content = content.substr(0, eof);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(content.substr(start));
            break;
        }
        lines.emplace_back(content.substr(start, end - start));
        // CR LF is one line end, so "a", CR LF, CR LF, "b" gives three lines, the middle one
        // empty. A line end that closes the content adds no empty line after it.
        if (content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

void Text_reader::Next_line() {
    if (!ok_) return;
    if (next_ >= lines_.size()) {
        // In a file of three lines the fourth call raises next_ to 4, and Fail records that
        // number.
        ++next_;  // the missing line is the one reported
        Fail();
        line_ = {};
        pos_ = 0;
        return;
    }
    // Only a view: it stays valid because lines_ is not changed after construction.
    line_ = lines_[next_++];
    pos_ = 0;
}

bool Text_reader::Flag() {
    if (!ok_) return false;
    if (pos_ >= line_.size()) {
        Fail();
        return false;
    }
    return line_[pos_++] == 'T';
}

void Text_reader::Skip_character() {
    if (!ok_) return;
    if (pos_ >= line_.size()) {
        Fail();
        return;
    }
    ++pos_;
}

void Text_reader::Skip_blanks() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
}

// The read that fails returns min. Later ones return 0 if it lies strictly between min and max,
// otherwise min, so the result still fits the range.
long long Text_reader::Int(long long min, long long max) {
    if (!ok_) return min < 0 && max > 0 ? 0 : min;
    Skip_blanks();
    std::size_t p = pos_;
    bool negative = false;
    if (p < line_.size() && (line_[p] == '-' || line_[p] == '+')) negative = line_[p++] == '-';
    const std::size_t digits = p;
    long long value = 0;
    while (p < line_.size() && line_[p] >= '0' && line_[p] <= '9') {
        if (value > 1'000'000'000'000LL) break;  // far beyond any field; fails the range test
        value = value * 10 + (line_[p++] - '0');
    }
    // After the break above, p still stands on a digit, so an overlong number is refused here, as
    // is "12x".
    const bool separated = p >= line_.size() || line_[p] == ' ' || line_[p] == '\t';
    if (p == digits || !separated) {
        Fail();
        return min;
    }
    pos_ = p;
    if (negative) value = -value;
    if (value < min || value > max) {
        Fail();
        return min;
    }
    return value;
}

long double Text_reader::Real() {
    if (!ok_) return 0.0L;
    Skip_blanks();
    std::size_t end = pos_;
    while (end < line_.size() && line_[end] != ' ' && line_[end] != '\t') ++end;
    std::string_view token = line_.substr(pos_, end - pos_);
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    long double value = 0.0L;
    const auto parsed = std::from_chars(token.data(), token.data() + token.size(), value,
                                        std::chars_format::general);
    // from_chars stops at the first character it cannot use, so only the end pointer shows that
    // "1.5x" is bad. It also accepts "inf" and "nan", hence the isfinite test.
    if (token.empty() || parsed.ec != std::errc() || parsed.ptr != token.data() + token.size() ||
        !std::isfinite(value)) {
        Fail();
        return 0.0L;
    }
    pos_ = end;
    return value;
}

std::string Text_reader::Rest() {
    if (!ok_) return {};
    std::string rest(line_.substr(pos_));
    pos_ = line_.size();
    return rest;
}

// Past the last line Next_line records the fault and Rest returns an empty text; only ok() tells
// this from an empty line.
std::string Text_reader::Text_line(std::size_t max) {
    Next_line();
    std::string text = Rest();
    if (max != 0 && text.size() > max) text.resize(max);
    return text;
}

}  // namespace tavro
