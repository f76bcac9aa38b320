// blif.hpp -- the BLIF reader on text already in memory, for the model
// loader that reads a file once and then tells its format.  Internal to
// the model checker.
#pragma once

#include <cstddef>
#include <string_view>

#include "zorle_aiger.h"

namespace zorle::tools::check {

// Whether the text reads as BLIF: its first line that is neither blank nor
// a comment starts with a directive ('.').
bool looksLikeBlif(std::string_view text);

// The model of BLIF text: the first model of the file with every .subckt
// flattened into it, as an and-inverter graph with the signals' names as
// symbols.  NULL with *error filled in ("PATH:LINE: ..." and its line)
// for text that is not a model this reader takes.
zorle_aiger *parseBlif(std::string_view text, const char *path, zorle_aiger_error *error);

} // namespace zorle::tools::check
