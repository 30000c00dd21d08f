// The coverage report: the source lines a program's code came from and the
// lcov tracefile of a recording's counts and calls.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files/cdb.h"
#include "files/symbols.h"

namespace tavro {

// One source line of the coverage report and the CODE it was compiled to.
struct Covered_line {
    int line = 0;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> ranges;  // inclusive
};
struct Covered_function {
    std::string name;
    int line = 0;
    std::uint16_t address = 0;
    bool only_if_called = false;  // a listing's label: a function once called
};
struct Covered_file {
    std::string path;
    std::vector<Covered_line> lines;  // by line number
    std::vector<Covered_function> functions;
};

// Per C line from the .cdb when it has any, else per assembler line from the
// listing's lines in symbols, else per executed address (file "CODE", line =
// address + 1, an empty list: the addresses come from the counts). With
// called_labels_only a listing's labels (loops among them) are functions
// only once they were called.
std::vector<Covered_file> Coverage_sources(const std::string& hex_path, const Cdb_info* cdb,
                                           const Symbol_table& symbols, bool called_labels_only = false);

// The lcov tracefile of the counts; FNDA gives the calls of the function
// that begins at each address.
std::string Lcov_text(const std::vector<Covered_file>& sources, const std::vector<std::uint64_t>& counts,
                      const std::vector<std::uint64_t>& calls);

}  // namespace tavro
