// The AIGER reader and writer: hand-written models of each kind, malformed
// files with the line or offset of their fault, the limits on what a header
// may claim, reading from paths, round trips of random models through both
// forms, and ABC as an outside reader and writer of the binary form when it
// is installed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/aiger.hpp"
#include "zorle_tools.h"

namespace {

using zt::Aiger;
using zt::parseAiger;
using zt::writeAiger;
using namespace std::string_literals;

// Copies a C array and its count into a vector, so that comparisons go by value and a failure
// prints the elements. With n = 0 the range is empty and nothing is read through p.
std::vector<uint32_t> lits(const uint32_t *p, uint32_t n) { return std::vector<uint32_t>(p, p + n); }
// The entries of and_order are positions in m.ands, not literals, and there are nands of them.
std::vector<uint32_t> order(const zorle_aiger &m) { return lits(m.and_order, m.nands); }
// Gives "-" both when the model has no name table and when the table has no entry for item i. The
// caller must keep i below the count of that section, since the table carries no length.
std::string name(const char *const *names, uint32_t i) {
    return names == nullptr || names[i] == nullptr ? "-" : names[i];
}

// The check here does not end the calling test: after a refusal the reader's message is logged and
// a null model comes back. Callers therefore have to test the result before they read through it.
Aiger parseOk(const std::string &text) {
    zorle_aiger_error error;
    Aiger m = parseAiger(text, &error);
    EXPECT_NE(m, nullptr) << error.message;
    return m;
}

// AIGER 1.0 without latches: the outputs are the properties, and the ANDs
// need not follow the gates they read.
TEST(AigerRead, CombinationalAsciiModelInAnyGateOrder) {
    // The header gives M = 7, three inputs, no latches, two outputs and four ANDs. A literal is
    // twice its variable, plus one when negated, so output 13 is the negation of gate 12.
    const Aiger m = parseOk("aag 7 3 0 2 4\n"
                            "2\n4\n6\n"
                            "14\n"
                            "13\n"
                            "14 12 10\n" // reads both gates below
                            "8 2 4\n"
                            "12 8 7\n"
                            "10 3 5\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->form, ZORLE_AIGER_ASCII);
    EXPECT_EQ(m->maxvar, 7u);
    EXPECT_EQ(lits(m->inputs, m->ninputs), (std::vector<uint32_t>{2, 4, 6}));
    EXPECT_EQ(m->nlatches, 0u);
    EXPECT_EQ(lits(m->outputs, m->noutputs), (std::vector<uint32_t>{14, 13}));
    EXPECT_EQ(m->nbad, 0u);
    EXPECT_EQ(m->nconstraints, 0u);
    ASSERT_EQ(m->nands, 4u);
    EXPECT_EQ(m->ands[0].lhs, 14u);
    EXPECT_EQ(m->ands[0].rhs0, 12u);
    EXPECT_EQ(m->ands[3].rhs1, 5u);
    // Depth first from the first gate: 8 before 12 before 10 before 14.
    EXPECT_EQ(order(*m), (std::vector<uint32_t>{1, 2, 3, 0}));
    // Without a comment section the pointer is null, but the name table below exists even without
    // symbol lines and holds a null for each unnamed input.
    EXPECT_EQ(m->comment, nullptr);
    ASSERT_NE(m->input_names, nullptr);
    EXPECT_EQ(m->input_names[0], nullptr);

    const uint32_t *props = nullptr;
    const char *const *names = nullptr;
    // With no bad-state properties the outputs stand in for them. The two checks after this
    // compare pointers, so the call has to hand out the model's own arrays and not copies.
    ASSERT_EQ(zorle_aiger_properties(m.get(), &props, &names), 2u);
    EXPECT_EQ(props, m->outputs);
    EXPECT_EQ(names, m->output_names);
}

// The extended header: bad-state properties and invariant constraints,
// latches of every reset, symbols of every kind and a comment.
TEST(AigerRead, SequentialAsciiModelWithPropertiesSymbolsAndComment) {
    // The header reads M = 6, one input, three latches, one output, two ANDs, two bad states and
    // one constraint. The sections follow in the order inputs, latches, outputs, bad states,
    // constraints, ANDs. The symbols are deliberately out of order, and "c0 keep" names a
    // constraint while a lone "c" opens the comment.
    const Aiger m = parseOk("aag 6 1 3 1 2 2 1\n"
                            "2\n"
                            "4 10\n"   // reset 0, left out
                            "6 5 1\n"  // reset 1
                            "8 12 8\n" // uninitialised
                            "4\n"
                            "10\n"
                            "13\n"
                            "7\n"
                            "10 4 6\n"
                            "12 2 9\n"
                            "i0 enable\n"
                            "b1 second property\n"
                            "l2 q\n"
                            "c0 keep\n"
                            "o0 out\n"
                            "b0 first\n"
                            "c\n"
                            "made by hand\n\nwith a blank line\n");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->nlatches, 3u);
    EXPECT_EQ(m->latches[0].lit, 4u);
    EXPECT_EQ(m->latches[0].next, 10u);
    EXPECT_EQ(m->latches[0].reset, 0u);
    EXPECT_EQ(m->latches[1].reset, 1u);
    // An uninitialised latch is stored with its own literal as its reset, here 8, which cannot be
    // mistaken for the constants 0 and 1.
    EXPECT_EQ(m->latches[2].reset, 8u);
    EXPECT_EQ(lits(m->bad, m->nbad), (std::vector<uint32_t>{10, 13}));
    EXPECT_EQ(lits(m->constraints, m->nconstraints), (std::vector<uint32_t>{7}));
    EXPECT_EQ(name(m->input_names, 0), "enable");
    EXPECT_EQ(name(m->latch_names, 0), "-");
    EXPECT_EQ(name(m->latch_names, 2), "q");
    EXPECT_EQ(name(m->output_names, 0), "out");
    EXPECT_EQ(name(m->bad_names, 0), "first");
    EXPECT_EQ(name(m->bad_names, 1), "second property");
    EXPECT_EQ(name(m->constraint_names, 0), "keep");
    ASSERT_NE(m->comment, nullptr);
    // The comment is everything after the "c" line, blank lines and last newline included, and is
    // measured by comment_size.
    EXPECT_EQ(std::string(m->comment, m->comment_size), "made by hand\n\nwith a blank line\n");

    const uint32_t *props = nullptr;
    const char *const *names = nullptr;
    // The model also has an output, but once there are bad states only they count as properties.
    ASSERT_EQ(zorle_aiger_properties(m.get(), &props, &names), 2u);
    EXPECT_EQ(props, m->bad);
    EXPECT_EQ(names, m->bad_names);
}

// A binary file written out byte by byte: implicit input and latch
// literals, latch lines without their literal, delta-encoded ANDs.
TEST(AigerRead, BinaryModel) {
    // Inputs take 2 and 4, the latch 6 and the gates 8 and 10, all by position. A gate stores lhs
    // - rhs0 and then rhs0 - rhs1: 8 - 2 = 6 and 6 - 4 = 2 for the first, 10 - 1 = 9 and 9 - 5 = 4
    // for the second.
    const std::string bytes = "aig 5 2 1 1 2 1 0\n"
                              "10 1\n"   // latch 6: next 10, reset 1
                              "8\n"      // output
                              "11\n"     // bad
                              "\x02\x04" // 8 = 6 & 2
                              "\x01\x05" // 10 = 9 & 4
                              "i1 b\nl0 s\nb0 p\n"
                              "c\nno newline at the end"s;
    const Aiger m = parseOk(bytes);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->form, ZORLE_AIGER_BINARY);
    EXPECT_EQ(lits(m->inputs, m->ninputs), (std::vector<uint32_t>{2, 4}));
    ASSERT_EQ(m->nlatches, 1u);
    EXPECT_EQ(m->latches[0].lit, 6u);
    EXPECT_EQ(m->latches[0].next, 10u);
    EXPECT_EQ(m->latches[0].reset, 1u);
    EXPECT_EQ(lits(m->outputs, m->noutputs), (std::vector<uint32_t>{8}));
    EXPECT_EQ(lits(m->bad, m->nbad), (std::vector<uint32_t>{11}));
    ASSERT_EQ(m->nands, 2u);
    EXPECT_EQ((std::vector<uint32_t>{m->ands[0].lhs, m->ands[0].rhs0, m->ands[0].rhs1}),
              (std::vector<uint32_t>{8, 6, 2}));
    EXPECT_EQ((std::vector<uint32_t>{m->ands[1].lhs, m->ands[1].rhs0, m->ands[1].rhs1}),
              (std::vector<uint32_t>{10, 9, 4}));
    EXPECT_EQ(order(*m), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(name(m->input_names, 0), "-");
    EXPECT_EQ(name(m->input_names, 1), "b");
    EXPECT_EQ(name(m->latch_names, 0), "s");
    EXPECT_EQ(name(m->bad_names, 0), "p");
    // The missing last newline is kept as missing; adding one would break the byte-for-byte
    // comparison below.
    EXPECT_EQ(std::string(m->comment, m->comment_size), "no newline at the end");
    // Written back in the same form, byte for byte.
    EXPECT_EQ(writeAiger(*m, ZORLE_AIGER_BINARY), bytes);
}

// Well-formed files in the corners of the format.
TEST(AigerRead, AcceptsEveryHeaderLengthAndTheEdgesOfTheSyntax) {
    // Each row gives the counts expected from a file that must be accepted. In "unused variables
    // below M" only variables 1 and 9 are defined although M = 9. The last row is 22 bytes long,
    // so its limit is 65536 + 4 * 22 = 65624 inputs; 65600 passes only thanks to the share per
    // byte.
    const struct {
        const char *what;
        std::string text;
        uint32_t maxvar, nands, nbad;
    } cases[] = {
        {"empty model", "aag 0 0 0 0 0\n", 0, 0, 0},
        {"no newline after the header", "aag 0 0 0 0 0", 0, 0, 0},
        {"six numbers", "aag 1 1 0 0 0 1\n2\n3\n", 1, 0, 1},
        {"nine numbers, J and F 0", "aig 0 0 0 0 0 0 0 0 0\n", 0, 0, 0},
        {"no newline at the end", "aag 1 1 0 1 0\n2\n3", 1, 0, 0},
        {"constant outputs and AND inputs", "aag 1 0 0 2 1\n0\n1\n2 1 0\n", 1, 1, 0},
        {"unused variables below M", "aag 9 1 0 1 1\n18\n2\n2 18 19\n", 9, 1, 0},
        {"leading zeros", "aag 01 01 0 0 0\n002\n", 1, 0, 0},
        {"empty comment at the end", "aag 0 0 0 0 0\nc", 0, 0, 0},
        {"a name with spaces and bytes above 127", "aag 1 1 0 0 0\n2\ni0  a\xc3\xa9 b \n", 1, 0, 0},
        {"an empty name", "aag 1 1 0 0 0\n2\ni0 \n", 1, 0, 0},
        {"a sparse M", "aag 2000000000 1 0 1 0\n3999999998\n3999999999\n", 2000000000, 0, 0},
        {"binary ANDs over constants", "aig 1 0 0 1 1\n2\n\x01\x01", 1, 1, 0},
        {"binary inputs near their limit (65536 + 4 per byte)", "aig 65600 65600 0 0 0\n", 65600, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Aiger m = parseOk(c.text);
        // parseOk has already recorded the failure, so the remaining rows still run.
        if (m == nullptr) continue;
        EXPECT_EQ(m->maxvar, c.maxvar);
        EXPECT_EQ(m->nands, c.nands);
        EXPECT_EQ(m->nbad, c.nbad);
        // An empty string means that no fault was found in the evaluation order.
        EXPECT_EQ(zt::aigerOrderFault(*m), "");
    }
}

// A long chain listed from its end: the order is found without recursion
// (a recursive walk would overflow the stack) and in linear time.
TEST(AigerRead, OrdersALongChainListedBackwards) {
    // One input and n gates make M = n + 1, and the single output is the last gate of the chain,
    // literal 2 * (n + 1).
    const uint32_t n = 200000;
    std::string text =
        "aag " + std::to_string(n + 1) + " 1 0 1 " + std::to_string(n) + "\n2\n" + std::to_string(2 * (n + 1)) + "\n";
    // Gate k defines literal 2(k + 1) and reads the gate before it, negated when k is odd. So k =
    // 1 gives "4 3 2", over the input alone, and k = 2 gives "6 4 2". Counting down puts each gate
    // ahead of the one it reads, with k = 1 at position n - 1.
    for (uint32_t k = n; k >= 1; --k)
        text += std::to_string(2 * (k + 1)) + " " + std::to_string(2 * k + (k & 1)) + " 2\n";
    const Aiger m = parseOk(text);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(zt::aigerOrderFault(*m), "");
    EXPECT_EQ(m->and_order[0], n - 1); // the gate over the input comes first
}

struct Malformed {
    const char *what;
    std::string bytes;
    int64_t line;   // 0 for a binary file
    int64_t offset; // -1 for an ASCII file
    // The reason alone; the test puts the file name and the place in front of it.
    std::string message;
};

// Every refusal names its place: the line of an ASCII file, the byte
// offset of a binary one.
TEST(AigerRead, RefusesMalformedFilesNamingTheirPlace) {
    // Together with the newline that ends the header, these bytes make the 101 that the size
    // messages report.
    const std::string pad(100, 'x');
    // A row fails for its own reason only if it gets past the earlier checks. The extra newlines
    // after "4 2" are there for that: one input and one AND need at least 2 + 6 = 8 bytes. Binary
    // offsets count from 0, so after the 14 bytes of "aig 2 1 0 0 1\n" the first delta is at 14
    // and the second at 15. Rows whose bytes include a NUL need the s suffix, or the string would
    // end there.
    const Malformed cases[] = {
        // The header.
        {"empty", "", 1, 0, "not an AIGER file: it must begin with \"aag \" or \"aig \""},
        {"other magic", "aig\n", 1, 0, "not an AIGER file: it must begin with \"aag \" or \"aig \""},
        {"four numbers", "aag 1 1 0 0\n2\n", 1, -1, "the header has 4 numbers; it needs at least M I L O A"},
        {"ten numbers", "aag 0 0 0 0 0 0 0 0 0 0\n", 1, -1, "the header: more than 9 numbers on its line"},
        {"one number", "aag 1\n", 1, -1, "the header has 1 number; it needs at least M I L O A"},
        {"two literals for an input", "aag 1 1 0 0 0\n2 3\n", 2, -1, "input 0: more than 1 number on its line"},
        {"not a number", "aag 1 x 0 0 0\n", 1, -1, "the header: expected a number, found 'x'"},
        {"two spaces", "aag 1  1 0 0 0\n", 1, -1, "the header: expected a number, found ' '"},
        {"number too large", "aag 4294967296 0 0 0 0\n", 1, -1, "the header: number too large"},
        {"M too large", "aag 2147483648 0 0 0 0\n", 1, -1, "M = 2147483648 is too large: literals must fit 32 bits"},
        {"M below I + L + A", "aag 1 1 1 0 0\n2\n4 2\n", 1, -1, "M = 1 is less than I + L + A = 2"},
        {"justice", "aag 0 0 0 0 0 0 0 1 0\n1\n1\n", 1, -1, "justice properties are not supported (J = 1)"},
        {"fairness", "aag 0 0 0 0 0 0 0 0 2\n", 1, -1, "fairness constraints are not supported (F = 2)"},
        {"carriage return", "aag 0 0 0 0 0\r\n", 1, -1, "the header: unexpected byte 0x0d after a number"},
        // Single lines.
        {"odd input", "aag 1 1 0 0 0\n3\n", 2, -1, "input 0: literal 3 is odd; a definition takes an even literal"},
        {"constant input", "aag 1 1 0 0 0\n0\n", 2, -1,
         "input 0: literal 0 is a constant; a definition takes a variable"},
        {"output beyond M", "aag 1 1 0 1 0\n2\n4\n", 3, -1,
         "output 0: literal 4 is beyond the largest variable, M = 1"},
        {"AND lhs odd", "aag 2 1 0 0 1\n2\n5 2 2\n", 3, -1,
         "AND 0: literal 5 is odd; a definition takes an even literal"},
        {"AND input beyond M", "aag 2 1 0 0 1\n2\n4 2 6\n", 3, -1,
         "AND 0: literal 6 is beyond the largest variable, M = 2"},
        {"two literals for an AND", "aag 2 1 0 0 1\n2\n4 2\n\n\n", 3, -1, "AND 0: it needs three literals"},
        {"four literals for an AND", "aag 2 1 0 0 1\n2\n4 2 2 2\n", 3, -1, "AND 0: more than 3 numbers on its line"},
        {"trailing space", "aag 1 1 0 0 0\n2 \n", 2, -1, "input 0: expected a number, found a newline"},
        {"latch without next state", "aag 1 0 1 0 0\n2\n\n\n", 2, -1, "latch 0: its next state is missing"},
        {"latch reset", "aag 2 1 1 0 0\n2\n4 2 3\n", 3, -1, "latch 0: reset 3 is not 0, 1 or the latch's literal 4"},
        {"bad-state literal", "aag 1 1 0 0 0 1\n2\n5\n", 3, -1,
         "bad-state property 0: literal 5 is beyond the largest variable, M = 1"},
        {"constraint literal", "aag 1 1 0 0 0 0 1\n2\n9\n", 3, -1,
         "invariant constraint 0: literal 9 is beyond the largest variable, M = 1"},
        {"file ends at a line", "aag 100000 2 0 0 1\n100000\n199998\n", 4, -1,
         "unexpected end of file: AND 0 is missing"},
        {"file ends inside a line", "aag 100000 1 1 0 0\n100000\n2 ", 3, -1,
         "latch 0: expected a number, found the end of the file"},
        // The model as a whole.
        {"defined twice", "aag 2 1 0 0 1\n2\n2 2 2\n", 3, -1, "AND 0: variable 1 is defined again (first by input 0)"},
        {"defined twice, sparse M", "aag 2000000000 2 1 0 0\n3999999998\n4\n3999999998 2\n", 4, -1,
         "latch 0: variable 1999999999 is defined again (first by input 0)"},
        {"undefined AND input", "aag 3 1 0 0 1\n2\n4 6 2\n", 3, -1,
         "AND 0: literal 6 reads variable 3, which no input, latch or AND defines"},
        {"undefined output", "aag 3 1 0 1 0\n2\n7\n", 3, -1,
         "output 0: literal 7 reads variable 3, which no input, latch or AND defines"},
        {"undefined next state", "aag 3 0 1 0 0\n2 4\n", 2, -1,
         "latch 0: literal 4 reads variable 2, which no input, latch or AND defines"},
        {"cycle", "aag 3 1 0 1 2\n2\n4\n4 6 2\n6 4 2\n", 4, -1,
         "AND 0: the AND gates read each other in a cycle: 4 -> 6 -> 4"},
        {"gate reads itself", "aag 2 1 0 0 1\n2\n4 2 5\n", 3, -1,
         "AND 0: the AND gates read each other in a cycle: 4 -> 4"},
        // Symbols and what follows the ANDs.
        {"trailing garbage", "aag 1 1 0 0 0\n2\n2\n", 3, -1,
         "unexpected '2' after the AND gates: expected a symbol (i, l, o, b or c, a position, a space, a name) or "
         "the comment section (a line \"c\")"},
        {"symbol without position", "aag 1 1 0 0 0\n2\ni a\n", 3, -1,
         "bad symbol line: expected the position of the input after 'i'"},
        {"symbol without space", "aag 1 1 0 0 0\n2\ni0a\n", 3, -1,
         "bad symbol line: expected a space after the position, found 'a'"},
        {"symbol beyond the items", "aag 1 1 0 0 0\n2\ni1 a\n", 3, -1, "a symbol for input 1, but the model has 1"},
        {"symbol of a kind the model lacks", "aag 1 1 0 0 0\n2\nl0 a\n", 3, -1,
         "a symbol for latch 0, but the model has 0"},
        {"second symbol", "aag 1 1 0 0 0\n2\ni0 a\ni0 b\n", 4, -1, "input 0 has a second symbol"},
        {"justice symbol", "aag 1 1 0 0 0\n2\nj0 a\n", 3, -1,
         "a symbol for a justice property, but the model has none"},
        {"NUL in a name", "aag 1 1 0 0 0\n2\ni0 a\0b\n"s, 3, -1, "the symbol of input 0 holds a NUL byte"},
        {"text on the comment line", "aag 0 0 0 0 0\nc here\n", 2, -1,
         "bad symbol line: expected the position of the invariant constraint after 'c'"},
        // The binary form.
        {"binary M other than I + L + A", "aig 2 1 0 0 0\n", 0, 4,
         "M = 2 differs from I + L + A = 1, as the binary form requires it not to"},
        {"binary output beyond M", "aig 1 1 0 1 0\n4\n", 0, 14,
         "output 0: literal 4 is beyond the largest variable, M = 1"},
        {"binary latch reset", "aig 1 0 1 0 0\n2 3\n", 0, 16, "latch 0: reset 3 is not 0, 1 or the latch's literal 2"},
        {"binary latch with its literal", "aig 1 0 1 0 0\n2 2 2\n", 0, 18, "latch 0: more than 2 numbers on its line"},
        {"first delta 0", "aig 2 1 0 0 1\n\x00\x00"s, 0, 14, "AND 0 (lhs 4): its first delta is 0"},
        {"first delta beyond lhs", "aig 2 1 0 0 1\n\x05\x00"s, 0, 14, "AND 0 (lhs 4): its first delta 5 exceeds lhs"},
        {"second delta beyond rhs0", "aig 2 1 0 0 1\n\x02\x03", 0, 15,
         "AND 0 (lhs 4): its second delta 3 exceeds rhs0 = 2"},
        {"file ends inside an AND", "aig 2 1 0 0 1\n\x02", 0, 15, "unexpected end of file inside AND 0 (of 1)"},
        {"delta longer than 32 bits", "aig 2 1 0 0 1\n\xff\xff\xff\xff\x7f\x00"s, 0, 14,
         "AND 0: a delta does not fit 32 bits"},
        {"delta of six bytes", "aig 2 1 0 0 1\n\x80\x80\x80\x80\x80\x00"s, 0, 14,
         "AND 0: a delta does not fit 32 bits"},
        {"binary garbage after the ANDs", "aig 2 1 0 0 1\n\x02\x00\x02\x00"s, 0, 16,
         "unexpected byte 0x02 after the AND gates: expected a symbol (i, l, o, b or c, a position, a space, a name) "
         "or the comment section (a line \"c\")"},
        {"binary symbol", "aig 1 1 0 0 0\nl0 a\n", 0, 15, "a symbol for latch 0, but the model has 0"},
        // What the header may claim.
        {"2^31 - 1 AND gates in 100 bytes", "aag 2147483647 0 0 0 2147483647\n" + pad, 1, -1,
         "the header declares more items than the file holds: they take at least 12884901882 bytes, and 101 "
         "follow the header"},
        {"2^31 - 1 binary AND gates in 100 bytes", "aig 2147483647 0 0 0 2147483647\n" + pad, 0, 15,
         "the header declares more items than the file holds: they take at least 4294967294 bytes, and 101 follow "
         "the header"},
        {"4 billion outputs", "aag 0 0 0 4294967295 0\n" + pad, 1, -1,
         "the header declares more items than the file holds: they take at least 8589934590 bytes, and 101 follow "
         "the header"},
        {"2^31 - 1 binary inputs", "aig 2147483647 2147483647 0 0 0\n", 0, 15,
         "2147483647 inputs are more than a binary file of 32 bytes may declare (at most 65664)"},
    };
    for (const Malformed &c : cases) {
        SCOPED_TRACE(c.what);
        zorle_aiger_error error;
        // The third argument is the name that the message puts before the place.
        const Aiger m = parseAiger(c.bytes, &error, "f");
        // Ends the test at the first file wrongly accepted, as there would be no error to compare.
        ASSERT_EQ(m, nullptr);
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.offset, c.offset);
        // The line decides the style of the place, so the two rows with both a line and an offset
        // expect "f:1: ".
        const std::string place = c.line > 0 ? "f:" + std::to_string(c.line) + ": "
                                             : "f: byte " + std::to_string(c.offset) + ": ";
        // The message is a fixed array with its last byte kept for the terminator. The expected
        // text is cut to the same length, so a long message is compared up to where it had to
        // stop.
        EXPECT_EQ(error.message, (place + c.message).substr(0, sizeof error.message - 1));
    }
}

// ---- paths -----------------------------------------------------------------

class AigerFiles : public ::testing::Test {
protected:
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // array and not a pointer to a literal. If it fails, the assertion ends SetUp and the test
    // body does not run.
    void SetUp() override {
        char pattern[] = "/tmp/zorle-aiger-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // Also runs after a failed assertion in a test, which only leaves the test body, so the files
    // go with the directory either way.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Holds no trailing slash; the tests append "/name" themselves.
    std::string dir_;
};

// None of these faults lies in the text of a model, so the error carries neither a line nor an
// offset: 0 and -1. The expected reasons are the system's own error texts, and the last row relies
// on Linux, where address 0 of the process is not mapped.
TEST_F(AigerFiles, ReadingAPathThatIsNoFileIsAClearError) {
    const struct {
        std::string path, message;
    } cases[] = {
        {dir_, dir_ + ": is a directory, not a file"},
        {dir_ + "/missing.aag", dir_ + "/missing.aag: cannot open: No such file or directory"},
        // Opens, but reading fails at offset 0.
        {"/proc/self/mem", "/proc/self/mem: cannot read: Input/output error"},
    };
    for (const auto &c : cases) {
        zorle_aiger_error error;
        EXPECT_EQ(zorle_aiger_read(c.path.c_str(), &error), nullptr) << c.path;
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.line, 0);
        EXPECT_EQ(error.offset, -1);
    }
}

// Written to a file in each form and read back from its path; a stream
// that cannot take the bytes is an error.
TEST_F(AigerFiles, WritesAndReadsFilesOfBothForms) {
    // Gate 6 lists its smaller input first, 2 before 5. The binary form stores the larger first,
    // here with deltas 6 - 5 = 1 and 5 - 2 = 3, so the model read back cannot keep that order and
    // is compared with that in mind.
    const Aiger m = parseOk("aag 3 2 0 1 1\n2\n4\n7\n6 2 5\ni0 a\nc\nnote\n");
    ASSERT_NE(m, nullptr);
    for (const zorle_aiger_form form : {ZORLE_AIGER_ASCII, ZORLE_AIGER_BINARY}) {
        const std::string path = dir_ + (form == ZORLE_AIGER_ASCII ? "/m.aag" : "/m.aig");
        FILE *out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        zorle_aiger_error error;
        // The writer returns 1 on success and 0 on failure, with the reason in the error.
        EXPECT_EQ(zorle_aiger_write(out, m.get(), form, &error), 1) << error.message;
        // Closing flushes the stream; the file must be complete before it is read back by path.
        std::fclose(out);
        // The C function returns a bare pointer, which the Aiger takes over.
        const Aiger back(zorle_aiger_read(path.c_str(), &error));
        ASSERT_NE(back, nullptr) << error.message;
        EXPECT_EQ(back->form, form);
        EXPECT_EQ(zt::aigerRenumberedDifference(*m, *back), "");
    }
    // On Linux every write to this device fails for lack of space. The model is small enough to
    // sit in the stream's buffer, so the writer can only notice by flushing before it reports its
    // result.
    FILE *full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    zorle_aiger_error error;
    EXPECT_EQ(zorle_aiger_write(full, m.get(), ZORLE_AIGER_ASCII, &error), 0);
    EXPECT_STREQ(error.message, "write error");
    std::fclose(full);
}

// ---- the writer on models filled in by hand ------------------------------

TEST(AigerWrite, RefusesModelsThatNoFileCouldHold) {
    // The models below only point at these arrays, and copying a model into a case copies the
    // pointers. The arrays therefore live at the level of the test, beyond the last write.
    const uint32_t input[] = {2};
    const char *newline[] = {"a\nb"};
    const zorle_aiger_and cycle[] = {{4, 6, 2}, {6, 4, 2}};
    const zorle_aiger_and undefined[] = {{4, 8, 2}};
    const zorle_aiger_latch reset[] = {{4, 2, 5}};
    const uint32_t odd[] = {3};
    // Makes a valid model of one input, literal 2, with all other counts zero and all other
    // pointers null, including and_order. Each case then changes only what its fault needs.
    const auto model = [&](uint32_t maxvar) {
        zorle_aiger m{};
        m.maxvar = maxvar;
        m.ninputs = 1;
        m.inputs = input;
        return m;
    };
    // The message has no place in front, as there is no file, and it must be the same for both
    // forms.
    struct Case {
        const char *what;
        zorle_aiger m;
        std::string message;
    };
    std::vector<Case> cases;
    {
        zorle_aiger m = model(3);
        m.nands = 2, m.ands = cycle;
        cases.push_back({"cycle", m, "AND 0: the AND gates read each other in a cycle: 4 -> 6 -> 4"});
    }
    {
        // M is 4 so that literal 8 stays within range; with a smaller M the refusal would be for a
        // literal beyond M and not for an undefined variable.
        zorle_aiger m = model(4);
        m.nands = 1, m.ands = undefined;
        cases.push_back({"undefined", m, "AND 0: literal 8 reads variable 4, which no input, latch or AND defines"});
    }
    {
        zorle_aiger m = model(2);
        m.nlatches = 1, m.latches = reset;
        cases.push_back({"reset", m, "latch 0: reset 5 is not 0, 1 or the latch's literal 4"});
    }
    {
        zorle_aiger m = model(1);
        m.input_names = newline;
        cases.push_back({"newline", m, "input 0: its name holds a newline, which a symbol line cannot"});
    }
    {
        zorle_aiger m = model(1);
        m.inputs = odd;
        cases.push_back({"odd", m, "input 0: literal 3 is odd; a definition takes an even literal"});
    }
    {
        // This is 2^31. Its literals would start at 2^32, one more than 32 bits can hold, whereas
        // M = 2^31 - 1 still has 2^32 - 1 as its largest literal.
        zorle_aiger m = model(UINT32_MAX / 2 + 1);
        cases.push_back({"M", m, "M = 2147483648 is too large: literals must fit 32 bits"});
    }
    {
        // The count is raised while the pointer stays null.
        zorle_aiger m = model(1);
        m.noutputs = 2;
        cases.push_back({"no array", m, "outputs is NULL, but noutputs = 2"});
    }
    for (const Case &c : cases)
        for (const zorle_aiger_form form : {ZORLE_AIGER_ASCII, ZORLE_AIGER_BINARY}) {
            SCOPED_TRACE(std::string(c.what) + (form == ZORLE_AIGER_ASCII ? " ascii" : " binary"));
            std::string why;
            // A refusal yields an empty string, never a partial file, and leaves the reason in
            // why.
            EXPECT_EQ(writeAiger(c.m, form, &why), "");
            EXPECT_EQ(why, c.message);
        }
}

// ---- round trips of random models ------------------------------------------

// A random model and the ASCII text that describes it, made here without the
// library: variables drawn at random from 1 .. M, ANDs listed in a shuffled
// order, constants, every kind of reset, names with blanks and high bytes,
// comments with newlines and NULs.
struct RandomModel {
    uint32_t maxvar = 0;
    std::vector<uint32_t> inputs, outputs, bad, constraints;
    std::vector<zorle_aiger_latch> latches;
    std::vector<zorle_aiger_and> ands;
    // An empty optional means no symbol line at all, while a present but empty string means a line
    // with an empty name. The two must stay apart, because they give different files.
    std::vector<std::optional<std::string>> names[5]; // inputs, latches, outputs, bad, constraints
    // Here too, absent differs from empty: an empty comment still writes its "c" line.
    std::optional<std::string> comment;

    // The round trip compares this text with the writer's output byte for byte. Every choice the
    // format leaves open, such as an omitted zero reset or the order of the symbols, must
    // therefore be made here as the writer makes it.
    std::string text() const {
        std::string t = "aag " + std::to_string(maxvar) + " " + std::to_string(inputs.size()) + " " +
                        std::to_string(latches.size()) + " " + std::to_string(outputs.size()) + " " +
                        std::to_string(ands.size());
        // Both counts are written when either section has items, so one bad state without
        // constraints ends the header in " 1 0". With neither, the header stops at five numbers.
        if (!bad.empty() || !constraints.empty())
            t += " " + std::to_string(bad.size()) + " " + std::to_string(constraints.size());
        t += "\n";
        for (uint32_t l : inputs) t += std::to_string(l) + "\n";
        for (const auto &l : latches) {
            t += std::to_string(l.lit) + " " + std::to_string(l.next);
            // A reset of 0 is the default and is left out, as the writer does.
            if (l.reset != 0) t += " " + std::to_string(l.reset);
            t += "\n";
        }
        // The three sections share one layout, a literal per line, and must come in this order.
        for (const auto *section : {&outputs, &bad, &constraints})
            for (uint32_t l : *section) t += std::to_string(l) + "\n";
        for (const auto &a : ands)
            t += std::to_string(a.lhs) + " " + std::to_string(a.rhs0) + " " + std::to_string(a.rhs1) + "\n";
        // The letters line up with the indices of names. Adding a char to a std::string joins
        // them, so the letter is kept as text and not added as a number.
        const char kinds[] = "ilobc";
        for (int k = 0; k < 5; ++k)
            for (size_t i = 0; i < names[k].size(); ++i)
                if (names[k][i]) t += kinds[k] + std::to_string(i) + " " + *names[k][i] + "\n";
        // This has to come last, since whatever follows the "c" line belongs to the comment.
        // Appending the string keeps NUL bytes.
        if (comment) t += "c\n" + *comment;
        return t;
    }
};

// Builds models that are valid by construction. With forAbc set there are no unused variables,
// uninitialised latches, bad states or constraints, and there is at least one output. The draws
// all come from the one generator, so adding or moving a draw changes every model after it.
RandomModel randomModel(std::mt19937_64 &rng, bool forAbc = false) {
    // Gives 0 to n - 1; n must not be 0.
    const auto below = [&](uint64_t n) { return uint32_t(rng() % n); };
    RandomModel r;
    // Any of the three may be 0, so the empty model turns up too. The most are 5 inputs, 4 latches
    // and 39 gates.
    const uint32_t ni = below(6), nl = below(5), na = below(40);
    // Up to three variables stay undefined, which ASCII allows.
    r.maxvar = ni + nl + na + (forAbc ? 0 : below(4));
    std::vector<uint32_t> vars(r.maxvar);
    // Variables start at 1 because variable 0 is the constant. After the shuffle the numbers say
    // nothing about the kind of item, and entries past the last one handed out are the unused
    // ones.
    std::iota(vars.begin(), vars.end(), 1u);
    std::shuffle(vars.begin(), vars.end(), rng);
    std::vector<uint32_t> defined; // literals, in the order of making
    // Returns the constant 0 or 1 about one time in ten, and whenever nothing is defined yet,
    // which also keeps below from getting 0. Otherwise it takes a defined literal; these are even,
    // so setting the low bit negates it.
    const auto pick = [&]() -> uint32_t {
        if (defined.empty() || below(10) == 0) return below(2);
        return defined[below(defined.size())] | below(2);
    };
    // Cannot run past vars, which holds at least ni + nl + na entries.
    size_t next = 0;
    for (uint32_t i = 0; i < ni; ++i) defined.push_back(2 * vars[next++]), r.inputs.push_back(defined.back());
    for (uint32_t i = 0; i < nl; ++i) defined.push_back(2 * vars[next++]), r.latches.push_back({defined.back(), 0, 0});
    // A gate joins defined only after its inputs are picked, so it reads earlier items alone and
    // no cycle can form. The braces evaluate the two picks from left to right, which keeps the
    // models repeatable.
    for (uint32_t i = 0; i < na; ++i) {
        const uint32_t lhs = 2 * vars[next++];
        r.ands.push_back({lhs, pick(), pick()});
        defined.push_back(lhs);
    }
    // Changes only the order in which the gates are listed, so that in about half the models a
    // gate may come before one it reads.
    if (below(2) == 0) std::shuffle(r.ands.begin(), r.ands.end(), rng);
    // Next states are picked once all gates exist, so a latch may depend on any gate, on another
    // latch or on itself. Such loops are allowed because they pass through the state.
    for (auto &l : r.latches) {
        l.next = pick();
        // Kind 2 stands for uninitialised and becomes the latch's own literal. For ABC only 0 and
        // 1 are drawn, since simulate gives a latch one definite starting value.
        const uint32_t kind = below(forAbc ? 2 : 3);
        l.reset = kind == 2 ? l.lit : kind;
    }
    // The bool adds 1, giving 1 to 4 outputs for ABC and 0 to 3 otherwise.
    for (uint32_t i = below(4) + forAbc; i > 0; --i) r.outputs.push_back(pick());
    if (!forAbc) {
        for (uint32_t i = below(3); i > 0; --i) r.bad.push_back(pick());
        for (uint32_t i = below(3); i > 0; --i) r.constraints.push_back(pick());
    }
    // Same order as names, so that each table gets one entry per item of its section.
    const size_t counts[5] = {r.inputs.size(), r.latches.size(), r.outputs.size(), r.bad.size(), r.constraints.size()};
    // Has no newline, which would end the symbol line, and no NUL, which the reader refuses. The
    // last two bytes are drawn separately, so a name need not be valid UTF-8.
    const std::string alphabet = "abcxyz019 _[]#\t\xc3\xa9";
    for (int k = 0; k < 5; ++k) {
        r.names[k].resize(counts[k]);
        for (auto &n : r.names[k])
            if (below(3) == 0) {
                // Makes the name present before its length is drawn; a length of 0 then leaves an
                // empty name, not a missing one.
                n.emplace();
                for (uint32_t len = below(8); len > 0; --len) n->push_back(alphabet[below(alphabet.size())]);
            }
    }
    // Unlike a name, a comment may hold newlines and NUL bytes; the s suffix keeps the bytes from
    // the NUL on. A length of 0 gives a present, empty comment.
    if (below(2) == 0) {
        r.comment.emplace();
        const std::string bytes = "ab \n\n\0c\xff"s;
        for (uint32_t len = below(20); len > 0; --len) r.comment->push_back(bytes[below(bytes.size())]);
    }
    return r;
}

// Read, written as ASCII (the same text), written as binary and read
// again (the same model, renumbered), and both forms of that back again.
TEST(AigerRoundTrip, RandomModelsThroughBothForms) {
    // The fixed seed makes a failing round repeat.
    std::mt19937_64 rng(20261222);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const RandomModel r = randomModel(rng);
        const std::string text = r.text();
        // Prints the whole file with any failure, so that it can be tried alone.
        SCOPED_TRACE(text);
        const Aiger m = parseOk(text);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(zt::aigerOrderFault(*m), "");

        // What was read is what was made.
        std::vector<const char *> names[5];
        // The pointers lead into the strings of r, which must outlive made and stay unchanged.
        // Missing names become null, as in a model that was read.
        for (int k = 0; k < 5; ++k)
            for (const auto &n : r.names[k]) names[k].push_back(n ? n->c_str() : nullptr);
        zorle_aiger made{};
        made.maxvar = r.maxvar;
        made.ninputs = uint32_t(r.inputs.size()), made.inputs = r.inputs.data();
        made.nlatches = uint32_t(r.latches.size()), made.latches = r.latches.data();
        made.noutputs = uint32_t(r.outputs.size()), made.outputs = r.outputs.data();
        made.nbad = uint32_t(r.bad.size()), made.bad = r.bad.data();
        made.nconstraints = uint32_t(r.constraints.size()), made.constraints = r.constraints.data();
        made.nands = uint32_t(r.ands.size()), made.ands = r.ands.data();
        // The random model has no evaluation order, so this one is borrowed from the model read.
        // The comparison below thus proves nothing about the order; the check above covers it.
        made.and_order = m->and_order;
        made.input_names = names[0].data(), made.latch_names = names[1].data();
        made.output_names = names[2].data(), made.bad_names = names[3].data();
        made.constraint_names = names[4].data();
        // The size goes with the pointer because a comment may contain NUL bytes. An empty comment
        // has a pointer and size 0, an absent one a null pointer.
        made.comment = r.comment ? r.comment->data() : nullptr;
        made.comment_size = r.comment ? r.comment->size() : 0;
        EXPECT_EQ(zt::aigerDifference(made, *m), "");

        EXPECT_EQ(writeAiger(*m, ZORLE_AIGER_ASCII), text);
        // The hand-filled record writes as the model read does.
        EXPECT_EQ(writeAiger(made, ZORLE_AIGER_ASCII), text);

        // Binary literals follow from position, so variables are renumbered and unused ones
        // dropped. That is why the next comparison allows for renumbering.
        const std::string binary = writeAiger(*m, ZORLE_AIGER_BINARY);
        const Aiger b = parseOk(binary);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->form, ZORLE_AIGER_BINARY);
        EXPECT_EQ(zt::aigerRenumberedDifference(*m, *b), "");
        // A model already numbered by position must keep its numbers, so writing it again changes
        // nothing.
        EXPECT_EQ(writeAiger(*b, ZORLE_AIGER_BINARY), binary);
        // From here on the numbering is settled, so the strict comparison applies even though one
        // model came from a binary file and the other from ASCII.
        const Aiger a = parseOk(writeAiger(*b, ZORLE_AIGER_ASCII));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(zt::aigerDifference(*b, *a), "");
    }
}

// ---- ABC as an outside reader and writer of the binary form ------------------

// The values of a model's properties over steps of 64 parallel random input
// vectors, from the reset state.
std::vector<uint64_t> simulate(const zorle_aiger &m, uint64_t seed, int steps) {
    const uint32_t *props = nullptr;
    // Asks for the properties and not the outputs, so that a model whose outputs came back as bad
    // states gives comparable values.
    const uint32_t nprops = zorle_aiger_properties(&m, &props, nullptr);
    // One word per variable, each bit a separate run. Entry 0 is never written and stays 0, which
    // makes literal 0 false and literal 1 true.
    std::vector<uint64_t> value(size_t(m.maxvar) + 1, 0);
    // An odd literal flips all 64 bits: literal 13 is the inverse of variable 6.
    const auto lit = [&](uint32_t l) { return value[l / 2] ^ (l & 1 ? ~uint64_t(0) : 0); };
    // Any reset other than 0 starts as 1 in all runs, which is exact for the resets 0 and 1 that
    // models made for ABC have.
    for (uint32_t i = 0; i < m.nlatches; ++i) value[m.latches[i].lit / 2] = m.latches[i].reset ? ~uint64_t(0) : 0;
    std::mt19937_64 rng(seed);
    std::vector<uint64_t> outputs, next(m.nlatches);
    for (int s = 0; s < steps; ++s) {
        // Words are drawn in the order of the input list, so two models with the same number of
        // inputs get the same values from the same seed, however their variables are numbered.
        for (uint32_t i = 0; i < m.ninputs; ++i) value[m.inputs[i] / 2] = rng();
        // Following and_order ensures that both inputs of a gate are already computed for this
        // step; the listed order would not.
        for (uint32_t k = 0; k < m.nands; ++k) {
            const zorle_aiger_and &a = m.ands[m.and_order[k]];
            value[a.lhs / 2] = lit(a.rhs0) & lit(a.rhs1);
        }
        // Read after the gates and before the latches move on, so the values belong to the current
        // step.
        for (uint32_t i = 0; i < nprops; ++i) outputs.push_back(lit(props[i]));
        // All next states are collected before any is stored. If two latches read each other,
        // storing the first at once would feed the second its new value in place of the old one.
        for (uint32_t i = 0; i < m.nlatches; ++i) next[i] = lit(m.latches[i].next);
        for (uint32_t i = 0; i < m.nlatches; ++i) value[m.latches[i].lit / 2] = next[i];
    }
    return outputs;
}

std::string abcProgram() {
    // The shell's own lookup succeeds only if the program is on the path. The Debian name is tried
    // first.
    for (const char *name : {"berkeley-abc", "abc"}) {
        const std::string probe = "command -v " + std::string(name) + " >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return name;
    }
    return "";
}

// Returns what the command prints to standard output, or an empty string if it cannot be started.
// The exit status is dropped, so callers have to judge by the text or by the files left behind.
std::string run(const std::string &command) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    // Waits for the command to end, so files it writes are complete when this returns.
    pclose(p);
    return out;
}

// ABC reads the binary files written here with the same inputs, outputs
// and latches; the binary file it writes back reads here as a model with
// the same properties, step by step from reset, on random inputs (ABC
// writes the outputs of a model with latches as bad-state properties).
TEST_F(AigerFiles, AbcReadsAndWritesTheBinaryForm) {
    const std::string abc = abcProgram();
    if (abc.empty()) GTEST_SKIP() << "ABC (Debian: berkeley-abc) is not installed";
    std::mt19937_64 rng(7);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const RandomModel r = randomModel(rng, true);
        const Aiger m = parseOk(r.text());
        ASSERT_NE(m, nullptr);
        const std::string mine = dir_ + "/m.aig", theirs = dir_ + "/abc.aig";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before ABC opens it.
        std::ofstream(mine, std::ios::binary) << writeAiger(*m, ZORLE_AIGER_BINARY);
        // The single quotes hand the semicolons to ABC and not to the shell. Error output is
        // merged in, so the assertions below can show why ABC failed.
        const std::string out =
            run(abc + " -c 'read_aiger " + mine + "; print_stats; write_aiger " + theirs + "' 2>&1");
        // "i/o =    2/    2  lat =    1  and = ..."
        const size_t at = out.find("i/o =");
        ASSERT_NE(at, std::string::npos) << out;
        unsigned inputs = 0, outputs = 0, latches = 0;
        // A blank in the format matches any run of blanks, including none, which absorbs the
        // padding of the numbers. Only a result of 3 means that all three counts were read.
        ASSERT_EQ(std::sscanf(out.c_str() + at, "i/o = %u/ %u lat = %u", &inputs, &outputs, &latches), 3) << out;
        EXPECT_EQ(inputs, m->ninputs);
        EXPECT_EQ(outputs, m->noutputs);
        EXPECT_EQ(latches, m->nlatches);

        zorle_aiger_error error;
        const Aiger back(zorle_aiger_read(theirs.c_str(), &error));
        ASSERT_NE(back, nullptr) << error.message;
        EXPECT_EQ(back->ninputs, m->ninputs);
        // Null may be passed for both results when only the count is wanted. The count covers
        // outputs and bad states alike, whichever ABC wrote.
        EXPECT_EQ(zorle_aiger_properties(back.get(), nullptr, nullptr), m->noutputs);
        // The round number seeds both sides, so they see the same inputs: 8 steps in 64 parallel
        // runs. The vectors match only if each property agrees at each step, in the same order.
        EXPECT_EQ(simulate(*back, round, 8), simulate(*m, round, 8));
    }
}

} // namespace
