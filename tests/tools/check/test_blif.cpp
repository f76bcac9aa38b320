// test_blif.cpp -- BLIF models: what the reader makes of each construct
// (covers of the on-set and the off-set, don't-cares, constants, latches
// and their initial values, flattened .subckt, continuation lines), its
// refusals with their lines, the writers' round trips (BLIF and .bench,
// names kept), and files that ABC wrote: committed ones, and with ABC
// installed, the ISCAS-85 circuits written and read again both ways.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/aiger.hpp"
#include "support/check_models.hpp"
#include "zorle_check.h"

namespace {

// The name "test.blif" given to the parser becomes the prefix of its messages, which is why the
// refusal tests below expect text such as "test.blif:4:". The result is null when the text is
// refused. A caller that passes no error gets a local one to fill, so the reason is then lost.
zt::Aiger parseModel(const std::string &text, zorle_aiger_error *error = nullptr) {
    zorle_aiger_error e;
    zt::Aiger m(zorle_model_parse(text.data(), text.size(), "test.blif", error != nullptr ? error : &e));
    return m;
}

// The outputs of a combinational model for every input vector, as a table
// indexed by the vector (input 0 the lowest bit).
std::vector<std::vector<uint8_t>> truthTable(const zorle_aiger &m) {
    std::vector<std::vector<uint8_t>> table;
    zt::Stepper s(m);
    for (uint64_t x = 0; x < (uint64_t(1) << m.ninputs); ++x) {
        std::vector<uint8_t> in(m.ninputs);
        // Bit i of x is the value of input i: with three inputs, x = 6 gives the inputs 0, 1, 1.
        for (uint32_t i = 0; i < m.ninputs; ++i) in[i] = (x >> i) & 1;
        s.evaluate(std::vector<uint8_t>(m.nlatches, 0), in);
        std::vector<uint8_t> out;
        for (uint32_t k = 0; k < m.noutputs; ++k) out.push_back(s.lit(m.outputs[k]));
        table.push_back(out);
    }
    return table;
}

// A missing name table and a missing entry both give an empty string, since a std::string must not
// be built from a null pointer. Two models that both lack a name therefore compare equal here.
std::string name(const char *const *names, uint32_t i) {
    return names != nullptr && names[i] != nullptr ? names[i] : "";
}

// Each construct against the function it must give: the expected outputs
// as one string per input vector (input 0 the lowest bit of the vector).
TEST(BlifRead, EachConstructGivesItsFunction) {
    struct Case {
        const char *name, *text;
        std::vector<std::string> table; // per input vector, the outputs' values
    };
    // Rows are in the order of the input vector, and each string holds the outputs in their
    // declared order. In the first case, "1-0 1" covers a=1, c=0, which is vectors 1 and 3, and
    // "-11 1" covers b=1, c=1, which is 6 and 7. In the .subckt case, y is p and q and r while z
    // is not p, so vector 7 gives "10" and vector 0 gives "01".
    const Case cases[] = {
        {"an on-set cover with don't-cares",
         ".model m\n.inputs a b c\n.outputs y\n.names a b c y\n1-0 1\n-11 1\n.end\n",
         {"0", "1", "0", "1", "0", "0", "1", "1"}},
        {"an off-set cover", ".model m\n.inputs a b\n.outputs y\n.names a b y\n11 0\n.end\n", {"1", "1", "1", "0"}},
        {"constants and a buffer",
         ".model m\n.inputs a\n.outputs one zero copy\n.names one\n1\n.names zero\n.names a copy\n1 1\n.end\n",
         {"100", "101"}},
        {"continuation lines and comments",
         "# a comment\n.model m # the model\n.inputs a \\\n  b\n.outputs \\\ny\n.names a b \\\n y\n01 1\n10 1\n.end\n",
         {"0", "1", "1", "0"}},
        {"signals used before their cover",
         ".model m\n.inputs a b\n.outputs y\n.names t y\n0 1\n.names a b t\n11 1\n.end\n",
         {"1", "1", "1", "0"}},
        {".conn and set-aside directives",
         ".model m\n.inputs a\n.outputs y\n.area 4\n.cname g1\n.default_input_arrival 0 0\n.conn a y\n.end\n",
         {"0", "1"}},
        {"an .exdc section is skipped",
         ".model m\n.inputs a\n.outputs y\n.names a y\n1 1\n.exdc\n.inputs a\n.outputs y\n.names a y\n1 1\n.end\n",
         {"0", "1"}},
        {"a .subckt flattened, formals bound by name",
         ".model top\n.inputs p q r\n.outputs y z\n.subckt and2 x=p w=q o=t\n.subckt and2 x=t w=r o=y\n.names p z\n0 "
         "1\n.end\n"
         ".model and2\n.inputs x w\n.outputs o\n.names x w o\n11 1\n.end\n",
         {"01", "00", "01", "00", "01", "00", "01", "10"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zorle_aiger_error error;
        const zt::Aiger m = parseModel(c.text, &error);
        // A fatal failure leaves the whole test, so the cases after a refused one do not run; a
        // wrong value further down is only recorded and the loop goes on.
        ASSERT_NE(m, nullptr) << error.message;
        const auto table = truthTable(*m);
        // The sizes must agree before the loop, which uses the same index for both tables.
        ASSERT_EQ(table.size(), c.table.size());
        for (size_t x = 0; x < table.size(); ++x) {
            std::string got;
            for (const uint8_t v : table[x]) got += char('0' + v);
            EXPECT_EQ(got, c.table[x]) << "input vector " << x;
        }
    }
}

TEST(BlifRead, LatchesKeepTheirInitialValuesAndNames) {
    // Initial values 0, 1, 2 and 3 (the last two uninitialised), with and
    // without a type and control; the default is unknown.
    const zt::Aiger m = parseModel(".model m\n.inputs d\n.outputs q0\n"
                                   ".latch d q0 0\n.latch q0 q1 re clk 1\n.latch q1 q2 2\n.latch q2 q3 fe NIL 3\n"
                                   ".latch q3 q4\n.end\n");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->nlatches, 5u);
    const char *names[] = {"q0", "q1", "q2", "q3", "q4"};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(name(m->latch_names, i), names[i]);
    EXPECT_EQ(m->latches[0].reset, 0u);
    EXPECT_EQ(m->latches[1].reset, 1u);
    // A latch whose reset is its own literal is uninitialised in AIGER. The file's values 2 and 3
    // and an absent value all have to end up in this form.
    for (uint32_t i = 2; i < 5; ++i) EXPECT_EQ(m->latches[i].reset, m->latches[i].lit) << "latch " << i;
    // Literals are compared directly, so the chain d, q0, q1 must come through with no inversion
    // or extra gate between the latches, and the latches must keep the order of the file.
    EXPECT_EQ(m->latches[0].next, m->inputs[0]);
    EXPECT_EQ(m->latches[1].next, m->latches[0].lit);
    EXPECT_EQ(name(m->input_names, 0), "d");
    EXPECT_EQ(name(m->output_names, 0), "q0");
}

TEST(BlifRead, InstancesNameTheirSignalsByPath) {
    // Inside the instance, n is the inverse of d, and the latch output q is also the formal bound
    // to y. Latch and top-level output are thus one signal with two possible names.
    const zt::Aiger m = parseModel(".model top\n.inputs a\n.outputs y\n.subckt reg d=a q=y\n.end\n"
                                   ".model reg\n.inputs d\n.outputs q\n.latch n q 0\n.names d n\n0 1\n.end\n");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->nlatches, 1u);
    // The latch drives the top's output, so it takes the top's name.
    EXPECT_EQ(name(m->latch_names, 0), "y");
    // Here the latch drives s, which is internal to the model and reaches q through a buffer. No
    // signal of the top stands for s, so its name is built from the instance and the local name.
    const zt::Aiger inner = parseModel(".model top\n.inputs a\n.outputs y\n.subckt reg d=a q=y\n.end\n"
                                       ".model reg\n.inputs d\n.outputs q\n.latch d s 0\n.names s q\n1 1\n.end\n");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(name(inner->latch_names, 0), "reg:0/s");
}

TEST(BlifRead, FaultsNameTheirLine) {
    struct Case {
        const char *name, *text, *message;
    };
    const Case cases[] = {
        {"a mapped gate", ".model m\n.inputs a\n.outputs y\n.gate nand2 A=a B=a O=y\n.end\n",
         "test.blif:4: .gate belongs to a mapped netlist"},
        {"a mapped latch", ".model m\n.inputs a\n.outputs y\n.mlatch dff D=a Q=y NIL 0\n.end\n",
         "test.blif:4: .mlatch belongs to a mapped netlist"},
        {"a state machine", ".model m\n.start_kiss\n.end_kiss\n.end\n",
         "test.blif:2: .start_kiss belongs to a state machine"},
        {"another file", ".search lib.blif\n", "test.blif:1: .search names other files"},
        {"an unknown directive", ".model m\n.inputs a\n.frob a\n.end\n", "test.blif:3: unknown directive '.frob'"},
        {"no model", "# nothing\n.inputs a\n", "test.blif:2: .inputs before any .model"},
        {"mixed rows", ".model m\n.inputs a b\n.outputs y\n.names a b y\n11 1\n00 0\n.end\n",
         "test.blif:6: the cover of 'y' mixes rows of its on-set and its off-set"},
        {"a short row", ".model m\n.inputs a b\n.outputs y\n.names a b y\n1 1\n.end\n",
         "test.blif:5: the row '1' has 1 input values; the cover of 'y' has 2 inputs"},
        {"a bad value", ".model m\n.inputs a\n.outputs y\n.names a y\nx 1\n.end\n",
         "test.blif:5: the row 'x' holds 'x'"},
        {"a bad output value", ".model m\n.inputs a\n.outputs y\n.names a y\n1 2\n.end\n",
         "test.blif:5: the output value '2' is neither 0 nor 1"},
        {"a stray row", ".model m\n.inputs a\n11 1\n.end\n", "test.blif:3: '11' is neither a directive nor a row"},
        {"defined twice", ".model m\n.inputs a\n.outputs y\n.names a y\n1 1\n.names a y\n0 1\n.end\n",
         "test.blif:6: signal 'y' is defined twice (first on line 4)"},
        {"an input defined", ".model m\n.inputs a\n.outputs a\n.names a\n1\n.end\n",
         "test.blif:4: signal 'a' is defined twice"},
        {"used, never defined", ".model m\n.inputs a\n.outputs y\n.names a b y\n11 1\n.end\n",
         "test.blif:4: signal 'b' is used but nothing defines it"},
        {"an undefined output", ".model m\n.inputs a\n.outputs y z\n.names a y\n1 1\n.end\n",
         "test.blif:3: output 'z' is never defined"},
        {"a cycle", ".model m\n.inputs a\n.outputs y\n.names a t y\n11 1\n.names y t\n1 1\n.end\n",
         "depends on itself"},
        {"a bad initial value", ".model m\n.inputs a\n.outputs q\n.latch a q 4\n.end\n",
         "test.blif:4: the initial value '4' of latch 'q' is not 0, 1, 2 or 3"},
        {"a bad latch type", ".model m\n.inputs a\n.outputs q\n.latch a q xx clk 0\n.end\n",
         "test.blif:4: the latch type 'xx' is not fe, re, ah, al or as"},
        {"a missing model", ".model m\n.inputs a\n.outputs y\n.subckt sub x=a y=y\n.end\n",
         "test.blif:4: no model 'sub' in the file"},
        {"a model in itself",
         ".model m\n.inputs a\n.outputs y\n.subckt n p=a\n.end\n.model n\n.inputs p\n.subckt n p=p\n.end\n",
         "test.blif:8: model 'n' holds an instance of itself"},
        {"a formal that is no port",
         ".model m\n.inputs a\n.outputs y\n.subckt n q=a\n.end\n.model n\n.inputs p\n.end\n",
         "test.blif:4: 'q' is neither an input nor an output of model 'n'"},
        {"a black box", ".model m\n.inputs a\n.subckt bb x=a\n.end\n.model bb\n.inputs x\n.blackbox\n.end\n",
         "test.blif:3: model 'bb' is a black box"},
        {"a model twice", ".model m\n.end\n.model m\n.end\n",
         "test.blif:3: model 'm' is defined twice (first on line 1)"},
        {"after its end", ".model m\n.inputs a\n.end\n.outputs a\n",
         "test.blif:4: .outputs after the .end of model 'm'"},
        {"a control character",
         ".model m\n.inputs a\x01"
         "b\n.end\n",
         "test.blif:2: the line holds the control character 0x01"},
        {"a continued line keeps its first line", ".model m\n.inputs a\n.outputs y\n.names a \\\n  q y\n11 1\n.end\n",
         "test.blif:4: signal 'q' is used but nothing defines it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zorle_aiger_error error;
        const zt::Aiger m = parseModel(c.text, &error);
        // A refusal must give no model at all, not a partial one beside the message.
        EXPECT_EQ(m, nullptr);
        EXPECT_NE(std::string(error.message).find(c.message), std::string::npos) << error.message;
    }
}

// ---- writing -------------------------------------------------------------------------

std::string written(const zorle_aiger &m, bool blif, std::string *why = nullptr) {
    char *text = nullptr;
    size_t size = 0;
    std::FILE *f = open_memstream(&text, &size);
    zorle_aiger_error error;
    const int ok = blif ? zorle_model_write_blif(f, &m, "round", &error) : zorle_model_write_bench(f, &m, &error);
    // The stream has to be closed before text and size are read: open_memstream only brings them
    // up to date on a flush or a close. The buffer then belongs to the caller, hence the free
    // after the copy.
    std::fclose(f);
    std::string out(text, size);
    std::free(text);
    if (why != nullptr) *why = ok != 0 ? "" : error.message;
    return ok != 0 ? out : "";
}

// Random models written as BLIF and .bench and read back are the same
// model: equivalent by the checker (latches matched by their names), with
// every name kept.
TEST(BlifWrite, RandomModelsSurviveTheRoundTrip) {
    // The fixed seed gives the same sequence of random numbers on each run.
    std::mt19937_64 rng(27);
    for (int round = 0; round < 60; ++round) {
        // Even rounds have no latches. Odd rounds have three, which reset to 0 when round % 4 is 1
        // and are uninitialised when it is 3, so of the 60 rounds 30 are combinational and 15 are
        // of each sequential kind.
        const bool sequential = round % 2 == 1;
        zt::Aig a;
        // Starts with the two constant literals, so gates, next states and outputs can also fall
        // on a constant.
        std::vector<uint32_t> lits{0, 1};
        for (int i = 0; i < 4; ++i) lits.push_back(a.input("in" + std::to_string(i)));
        std::vector<uint32_t> latches;
        // The comma makes both steps the body of the inner loop: the latch is kept in latches for
        // its next state later, and also joins lits as a source for the gates.
        if (sequential)
            for (int i = 0; i < 3; ++i)
                latches.push_back(a.latch(round % 4 == 1 ? 0 : -1, "r" + std::to_string(i))),
                    lits.push_back(latches.back());
        // Picks a signal made so far and inverts it half the time. The capture is by reference, so
        // gates added to lits can feed later gates but never earlier ones, which keeps the logic
        // free of cycles.
        const auto any = [&] { return lits[rng() % lits.size()] ^ uint32_t(rng() & 1); };
        for (int g = 0; g < 12; ++g) lits.push_back(a.conj(any(), any()));
        // Next states are set after the gates exist, so a latch can depend on logic that reads the
        // latch itself.
        for (const uint32_t l : latches) a.next(l, any());
        // An output may land on an input, a latch, a constant or the signal of another output
        // while having its own name, so the writers must keep both names.
        for (int o = 0; o < 3; ++o) a.output(any(), "out" + std::to_string(o));
        const zt::Aiger m = zt::parseAiger(a.text());
        ASSERT_NE(m, nullptr);
        for (const bool blif : {true, false}) {
            // The trace holds the source model, so a failure shows what was generated.
            SCOPED_TRACE(std::string(blif ? "BLIF" : ".bench") + ", round " + std::to_string(round) + "\n" + a.text());
            std::string why;
            const std::string text = written(*m, blif, &why);
            if (!blif && round % 4 == 3) {
                // Uninitialised latches: no DFF of .bench holds them.
                EXPECT_NE(why.find("does not reset to 0"), std::string::npos) << why;
                continue;
            }
            ASSERT_NE(text, "") << why;
            zorle_aiger_error error;
            // The same parser takes both formats, and the name "back" has no extension, so the
            // format has to be told from the text itself.
            const zt::Aiger back(zorle_model_parse(text.data(), text.size(), "back", &error));
            ASSERT_NE(back, nullptr) << error.message << "\n" << text;
            // The counts are settled first because the name loops index both models with the
            // counts of m.
            ASSERT_EQ(back->ninputs, m->ninputs);
            ASSERT_EQ(back->nlatches, m->nlatches);
            ASSERT_EQ(back->noutputs, m->noutputs);
            for (uint32_t i = 0; i < m->ninputs; ++i) EXPECT_EQ(name(back->input_names, i), name(m->input_names, i));
            for (uint32_t i = 0; i < m->nlatches; ++i) EXPECT_EQ(name(back->latch_names, i), name(m->latch_names, i));
            for (uint32_t k = 0; k < m->noutputs; ++k) EXPECT_EQ(name(back->output_names, k), name(m->output_names, k));
            zorle_equiv_result r;
            // The return value 1 says that the check ran; whether the models agree is in r.answer,
            // where ZORLE_CHECK_SAFE means that no difference can be reached.
            ASSERT_EQ(zorle_check_equiv(m.get(), back.get(), 0, nullptr, &r), 1) << r.message;
            EXPECT_EQ(r.answer, ZORLE_CHECK_SAFE) << text;
            zorle_equiv_result_free(&r);
        }
    }
}

TEST(BlifWrite, WhatANetlistCannotHoldIsRefused) {
    struct Case {
        const char *name, *aiger, *message;
    };
    // The texts are ASCII AIGER, whose header counts the maximum variable, inputs, latches,
    // outputs, gates, bad-state properties and constraints. A netlist knows a signal by its name,
    // so a name can have only one driver. In the last case the output is literal 2, the input a,
    // but is called b, which is already the second input.
    const Case cases[] = {
        {"a constraint", "aag 1 1 0 0 0 1 1\n2\n2\n2\n", "invariant constraints"},
        {"outputs and properties", "aag 1 1 0 1 0 1\n2\n2\n3\n", "both outputs and bad-state properties"},
        {"two outputs of one name", "aag 1 1 0 2 0\n2\n2\n3\no0 y\no1 y\n", "two outputs are called \"y\""},
        {"an output named as another signal", "aag 2 2 0 1 0\n2\n4\n2\ni0 a\ni1 b\no0 b\n",
         "output \"b\" has the name of another signal"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const zt::Aiger m = zt::parseAiger(c.aiger);
        ASSERT_NE(m, nullptr);
        // Both writers must refuse each model for the same reason, so one message serves the two
        // formats.
        for (const bool blif : {true, false}) {
            std::string why;
            EXPECT_EQ(written(*m, blif, &why), "");
            EXPECT_NE(why.find(c.message), std::string::npos) << why;
        }
    }
}

// ---- files written by ABC -----------------------------------------------------------

std::string dataPath(const std::string &name) { return std::string(ZORLE_BLIF_DIR) + "/" + name; }
// Takes the circuit's name without its extension; the directory is a macro that must be defined
// when this is compiled.
std::string circuitPath(const std::string &name) { return std::string(ZORLE_CIRCUITS_DIR) + "/" + name + ".bench"; }

// The reader's message is reported here because callers see only a null pointer, and they must
// test for it before use. EXPECT is needed, as the fatal ASSERT forms cannot be used in a function
// that returns a value.
zt::Aiger load(const std::string &path) {
    zorle_aiger_error error;
    zt::Aiger m(zorle_model_read(path.c_str(), &error));
    EXPECT_NE(m, nullptr) << error.message;
    return m;
}

// Gives the checker's answer for the caller to compare. It is copied out before the result is
// freed, and a check that fails to run is recorded here with its message.
int equivalence(const zorle_aiger &a, const zorle_aiger &b) {
    zorle_equiv_result r;
    EXPECT_EQ(zorle_check_equiv(&a, &b, 0, nullptr, &r), 1) << r.message;
    const int answer = r.answer;
    zorle_equiv_result_free(&r);
    return answer;
}

// Files that ABC wrote here (write_blif), committed: c17 as read, c432
// after strash and resyn2, and a model with latches.  Their names are the
// circuits', and each is equivalent to its source.
TEST(BlifAbc, CommittedFilesReadWithTheirNames) {
    const zt::Aiger c17 = load(dataPath("c17.blif")), c17bench = load(circuitPath("c17"));
    ASSERT_NE(c17, nullptr);
    ASSERT_NE(c17bench, nullptr);
    EXPECT_EQ(name(c17->input_names, 0), "G1gat");
    EXPECT_EQ(name(c17->output_names, 1), "G23gat");
    EXPECT_EQ(equivalence(*c17, *c17bench), ZORLE_CHECK_SAFE);
    const zt::Aiger c432 = load(dataPath("c432-resyn2.blif")), c432bench = load(circuitPath("c432"));
    ASSERT_NE(c432, nullptr);
    ASSERT_NE(c432bench, nullptr);
    EXPECT_EQ(c432->ninputs, 36u);
    EXPECT_EQ(equivalence(*c432, *c432bench), ZORLE_CHECK_SAFE);
    // The latches as ABC wrote them: ".latch first_in first 0".
    const zt::Aiger seq = load(dataPath("seq.blif"));
    ASSERT_NE(seq, nullptr);
    ASSERT_EQ(seq->nlatches, 3u);
    EXPECT_EQ(name(seq->latch_names, 0), "first");
    EXPECT_EQ(name(seq->latch_names, 2), "third");
    EXPECT_EQ(name(seq->input_names, 0), "enable");
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(seq->latches[i].reset, 0u);
    // Its answer is the explicit search's (alarm = first and second, where
    // first is never 1 twice in a row: safe).
    const zt::Explicit e = zt::explicitSearch(*seq);
    zorle_reach_result r;
    ASSERT_EQ(zorle_check_reach(seq.get(), nullptr, &r), 1) << r.message;
    EXPECT_EQ(r.properties[0].answer, e.depth[0] < 0 ? ZORLE_CHECK_SAFE : ZORLE_CHECK_UNSAFE);
    // The depth is compared for either answer, so a safe property must carry the same negative
    // value in both results.
    EXPECT_EQ(r.properties[0].depth, e.depth[0]);
    zorle_reach_result_free(&r);
}

// Returns the first of the two names that the shell can find, with berkeley-abc preferred, or an
// empty string when neither is there, which makes the test below skip.
std::string abcProgram() {
    for (const char *p : {"berkeley-abc", "abc"})
        if (std::system(("command -v " + std::string(p) + " >/dev/null 2>&1").c_str()) == 0) return p;
    return "";
}

// With ABC: every ISCAS-85 circuit written as BLIF by ABC, as read and
// restructured, is equivalent to the .bench file; and the BLIF that
// zorle_model_write_blif writes is one that ABC reads and proves
// equivalent to the circuit.
TEST(BlifAbc, IscasCircuitsBothWays) {
    const std::string abc = abcProgram();
    if (abc.empty()) GTEST_SKIP() << "ABC (Debian: berkeley-abc) is not installed";
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zorle-blif-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    for (const char *c :
         {"c17", "c432", "c499", "c880", "c1355", "c1908", "c2670", "c3540", "c5315", "c6288", "c7552"}) {
        SCOPED_TRACE(c);
        const std::string read = dir + "/" + c + ".blif", restructured = dir + "/" + c + ".resyn2.blif";
        // One ABC run makes both files: the first write_blif comes before strash and holds the
        // circuit as read, the second comes after the restructuring. The single quotes added
        // around the script keep the shell from taking its semicolons as its own.
        const std::string script = "read_bench " + circuitPath(c) + "; write_blif " + read +
                                   "; strash; balance; rewrite; refactor; balance; rewrite; rewrite -z; balance; "
                                   "refactor -z; rewrite -z; balance; write_blif " +
                                   restructured;
        ASSERT_EQ(std::system((abc + " -c '" + script + "' >/dev/null 2>&1").c_str()), 0);
        const zt::Aiger bench = load(circuitPath(c)), a = load(read), b = load(restructured);
        ASSERT_NE(bench, nullptr);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(equivalence(*bench, *a), ZORLE_CHECK_SAFE);
        EXPECT_EQ(equivalence(*bench, *b), ZORLE_CHECK_SAFE);
        const std::string ours = dir + "/" + c + ".ours.blif";
        std::FILE *f = std::fopen(ours.c_str(), "w");
        ASSERT_NE(f, nullptr);
        zorle_aiger_error error;
        // The model written is the one read from the restructured file, so the final comparison
        // covers ABC's output, this reader and this writer in one chain.
        EXPECT_EQ(zorle_model_write_blif(f, b.get(), c, &error), 1) << error.message;
        // ABC opens the file next, so it must be closed first; text still in the stream's buffer
        // would be missing.
        std::fclose(f);
        const std::string cec = dir + "/cec.txt";
        // The verdict is taken from what ABC prints and not from its exit status. Both output
        // streams go to one file, which is overwritten for each circuit.
        std::system((abc + " -c 'cec " + circuitPath(c) + " " + ours + "' >" + cec + " 2>&1").c_str());
        std::ifstream in(cec);
        std::stringstream said;
        said << in.rdbuf();
        EXPECT_NE(said.str().find("Networks are equivalent"), std::string::npos) << said.str();
    }
    // Reached only if no ASSERT above has failed, since those return from the test; the directory
    // and its files then stay in place.
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
