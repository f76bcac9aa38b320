// check.cpp -- the properties the AIGER fuzz target checks on every input.
#include "check.hpp"

#include <cstring>

#include "support/aiger.hpp"

namespace zfuzz {

// The magic decides which form the checks expect, and the first check that fails ends the run with
// its text. The outcome is stored before the checks of its branch, so the caller has it even when
// a fault is returned.
std::string checkAiger(const uint8_t *data, size_t size, AigerOutcome *outcome) {
    const bool ascii = size >= 4 && std::memcmp(data, "aag ", 4) == 0;
    const bool binary = size >= 4 && std::memcmp(data, "aig ", 4) == 0;
    zorle_aiger_error error;
    const zt::Aiger m(zorle_aiger_parse(data, size, "fuzz", &error));
    if (m == nullptr) {
        if (outcome != nullptr)
            *outcome = ascii    ? AigerOutcome::RefusedAscii
                       : binary ? AigerOutcome::RefusedBinary
                                : AigerOutcome::RefusedOther;
        std::string place;
        if (ascii && error.line >= 1 && error.offset == -1)
            place = "fuzz:" + std::to_string(error.line) + ": ";
        else if (binary && error.line == 0 && error.offset >= 0 && size_t(error.offset) <= size)
            place = "fuzz: byte " + std::to_string(error.offset) + ": ";
        else if (!ascii && !binary && error.line == 1 && error.offset == 0)
            place = "fuzz:1: ";
        else
            return "a refusal without its place: line " + std::to_string(error.line) + ", offset " +
                   std::to_string(error.offset) + ": " + error.message;
        // The message must go on after the place; a bare prefix counts as a fault.
        if (std::strncmp(error.message, place.c_str(), place.size()) != 0 || std::strlen(error.message) <= place.size())
            return std::string("a message that does not name its place ") + place + ": " + error.message;
        return "";
    }
    if (outcome != nullptr) *outcome = binary ? AigerOutcome::Binary : AigerOutcome::Ascii;
    if (!ascii && !binary) return "a model from bytes that begin with neither magic";
    if (m->form != (binary ? ZORLE_AIGER_BINARY : ZORLE_AIGER_ASCII)) return "the form read is not the file's";
    std::string fault = zt::aigerOrderFault(*m);
    if (!fault.empty()) return fault;

    std::string why;
    const std::string text = zt::writeAiger(*m, ZORLE_AIGER_ASCII, &why);
    if (text.empty()) return "the ASCII writer refused a model read: " + why;
    const zt::Aiger a = zt::parseAiger(text, &error);
    if (a == nullptr) return std::string("the ASCII written does not read back: ") + error.message;
    if (!(fault = zt::aigerDifference(*m, *a)).empty()) return "ASCII round trip: " + fault;

    const std::string bytes = zt::writeAiger(*m, ZORLE_AIGER_BINARY, &why);
    if (bytes.empty()) return "the binary writer refused a model read: " + why;
    const zt::Aiger b = zt::parseAiger(bytes, &error);
    if (b == nullptr) return std::string("the binary written does not read back: ") + error.message;
    // Binary AIGER numbers its variables consecutively, so literals may change on the way and the
    // comparison has to allow for it.
    if (!(fault = zt::aigerRenumberedDifference(*m, *b)).empty()) return "binary round trip: " + fault;
    // The model b already carries the binary numbering, so writing it again has to give the same
    // bytes.
    if (zt::writeAiger(*b, ZORLE_AIGER_BINARY) != bytes) return "the binary form is no fixed point";
    return "";
}

} // namespace zfuzz
