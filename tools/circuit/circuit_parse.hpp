// circuit_parse.hpp -- the .bench reader on text already in memory, NUL
// bytes and all, for the model loader that reads a file once and then tells
// its format.  Internal to the companion libraries (libzorle_check calls it).
#pragma once

#include <string_view>

#include "visibility.hpp"
#include "zorle_tools.h"

namespace zorle::tools::circuit {

// As zorle_circuit_parse (sequential: zorle_circuit_parse_sequential), on
// text of any bytes; source names it in messages.
ZORLE_TOOLS_INTERNAL zorle_circuit *parseText(std::string_view text, const char *source, zorle_circuit_error *error,
                                              bool sequential);

} // namespace zorle::tools::circuit
