// aiger_write.cpp -- the AIGER writer: a zorle_aiger, checked as a file
// would be, to the ASCII form as it stands or to the binary form
// renumbered (inputs, latches, then the ANDs in an order where each follows
// its inputs).  The text is made in memory and written at once.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "aiger_model.hpp"

namespace zorle::tools::aiger {
namespace {

// The digits come lowest first, so they fill the buffer from its end: 305 stores 5, then 0, then
// 3. A 64-bit value has at most 20 digits, and the do loop makes 0 print as one digit.
void putNumber(std::string &out, uint64_t v) {
    char digits[24];
    char *p = digits + sizeof digits;
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    out.append(p, size_t(digits + sizeof digits - p));
}

// One number of the binary AND section: 7 bits a byte, the lowest first.
void putDelta(std::string &out, uint32_t x) {
    // The high bit of a byte says that another follows: 300 gives 0xac (its low seven bits, 0x2c,
    // with the flag) and then 0x02. Values below 0x80 take a single byte.
    while (x >= 0x80) {
        out.push_back(char((x & 0x7f) | 0x80));
        x >>= 7;
    }
    out.push_back(char(x));
}

// The state of one run. format() must fill defs, order and, for the binary form, rank before it
// calls write(); the model is held by reference and has to outlive the writer.
struct Writer {
    const zorle_aiger &m;
    bool binary;
    Definitions defs;
    std::vector<uint32_t> order;
    std::vector<uint32_t> rank; // binary: the place of each AND in order
    std::string out;

    // The literal as written: renumbered in the binary form.
    uint32_t lit(uint32_t l) const {
        if (!binary || l < 2) return l;
        const Definitions::Entry e = defs.find(l / 2);
        // With two inputs and one latch, input 1 becomes variable 2, latch 0 variable 3 and the
        // first AND in order variable 4, so a negated read of that AND is written 9. checkModel()
        // has shown that each definition takes a variable of its own in 1..M, so the new numbers
        // stay within M and 2 * v fits.
        uint32_t v = e.index + 1;
        if (e.section != Section::Input) v += m.ninputs;
        if (e.section == Section::And) v = m.ninputs + m.nlatches + 1 + rank[e.index];
        return 2 * v | (l & 1);
    }

    void line(uint32_t a) {
        putNumber(out, a);
        out.push_back('\n');
    }

    void write() {
        // Renumbering leaves no gaps, so the binary M is the sum of the three counts; the model's
        // own M may be larger.
        const uint64_t maxvar = binary ? uint64_t(m.ninputs) + m.nlatches + m.nands : m.maxvar;
        out += binary ? "aig " : "aag ";
        for (const uint64_t n :
             {maxvar, uint64_t(m.ninputs), uint64_t(m.nlatches), uint64_t(m.noutputs), uint64_t(m.nands)}) {
            putNumber(out, n);
            out.push_back(' ');
        }
        // These two counts are told apart by position only, so both are written if either is
        // nonzero.
        if (m.nbad != 0 || m.nconstraints != 0) {
            putNumber(out, m.nbad);
            out.push_back(' ');
            putNumber(out, m.nconstraints);
            out.push_back(' ');
        }
        // Turns the space left behind the last number into the end of the header line.
        out.back() = '\n';

        // After renumbering, an input's literal follows from its place, so the binary form has no
        // input lines and its latch lines leave out the latch's own literal.
        if (!binary)
            for (uint32_t i = 0; i < m.ninputs; ++i) line(m.inputs[i]);
        for (uint32_t i = 0; i < m.nlatches; ++i) {
            const zorle_aiger_latch &l = m.latches[i];
            if (!binary) {
                putNumber(out, l.lit);
                out.push_back(' ');
            }
            putNumber(out, lit(l.next));
            // A reset of 0 is the default and is left out. A latch with no fixed start value names
            // its own literal here, which has to be renumbered like any other.
            if (l.reset != 0) {
                out.push_back(' ');
                putNumber(out, lit(l.reset));
            }
            out.push_back('\n');
        }
        for (uint32_t i = 0; i < m.noutputs; ++i) line(lit(m.outputs[i]));
        for (uint32_t i = 0; i < m.nbad; ++i) line(lit(m.bad[i]));
        for (uint32_t i = 0; i < m.nconstraints; ++i) line(lit(m.constraints[i]));

        if (binary) {
            // The binary form stores no left sides: they count up from the last latch in steps of
            // 2, which gives the same literals as lit() finds through rank.
            uint32_t lhs = 2 * (m.ninputs + m.nlatches);
            for (const uint32_t g : order) {
                lhs += 2;
                uint32_t r0 = lit(m.ands[g].rhs0), r1 = lit(m.ands[g].rhs1);
                // The deltas are unsigned, so the larger operand goes first. Both operands lie
                // below lhs because order puts a gate after those it reads: lhs 8 with operands 4
                // and 7 gives the deltas 1 and 3.
                if (r0 < r1) std::swap(r0, r1);
                putDelta(out, lhs - r0);
                putDelta(out, r0 - r1);
            }
        } else {
            for (uint32_t i = 0; i < m.nands; ++i) {
                const zorle_aiger_and &a = m.ands[i];
                putNumber(out, a.lhs);
                out.push_back(' ');
                putNumber(out, a.rhs0);
                out.push_back(' ');
                putNumber(out, a.rhs1);
                out.push_back('\n');
            }
        }

        // Symbols go by position within their section, not by literal, so they are the same in
        // both forms.
        symbols('i', m.input_names, m.ninputs);
        symbols('l', m.latch_names, m.nlatches);
        symbols('o', m.output_names, m.noutputs);
        symbols('b', m.bad_names, m.nbad);
        symbols('c', m.constraint_names, m.nconstraints);
        if (m.comment != nullptr) {
            out += "c\n";
            out.append(m.comment, m.comment_size);
        }
    }

    void symbols(char kind, const char *const *names, uint32_t n) {
        if (names == nullptr) return;
        for (uint32_t i = 0; i < n; ++i) {
            if (names[i] == nullptr) continue;
            out.push_back(kind);
            putNumber(out, i);
            out.push_back(' ');
            out += names[i];
            out.push_back('\n');
        }
    }
};

// The first name that a file could not hold, as a fault; false when none.
bool badName(const zorle_aiger &m, ItemFault &fault) {
    const struct {
        const char *const *names;
        uint32_t n;
        Section section;
    } kinds[] = {{m.input_names, m.ninputs, Section::Input},
                 {m.latch_names, m.nlatches, Section::Latch},
                 {m.output_names, m.noutputs, Section::Output},
                 {m.bad_names, m.nbad, Section::Bad},
                 {m.constraint_names, m.nconstraints, Section::Constraint}};
    for (const auto &k : kinds)
        for (uint32_t i = 0; k.names != nullptr && i < k.n; ++i)
            if (k.names[i] != nullptr && std::strchr(k.names[i], '\n') != nullptr) {
                fault = {k.section, i,
                         std::string(sectionName(k.section)) + " " + std::to_string(i) +
                             ": its name holds a newline, which a symbol line cannot"};
                return true;
            }
    return false;
}

void report(zorle_aiger_error *error, const std::string &message) {
    if (error == nullptr) return;
    error->line = 0;
    error->offset = -1;
    // A message longer than the caller's array is cut to fit, still with its terminator.
    std::snprintf(error->message, sizeof error->message, "%s", message.c_str());
}

// The text of model in form, or false with *error filled in.
bool format(const zorle_aiger *model, zorle_aiger_form form, std::string &text, zorle_aiger_error *error) {
    if (model == nullptr) {
        report(error, "no model");
        return false;
    }
    if (form != ZORLE_AIGER_ASCII && form != ZORLE_AIGER_BINARY) {
        report(error, "unknown form " + std::to_string(int(form)));
        return false;
    }
    try {
        Writer w{*model, form == ZORLE_AIGER_BINARY, {}, {}, {}, {}};
        ItemFault fault;
        // badName() walks the name arrays by the model's counts and runs only once checkModel()
        // has passed; that call also fills the defs and order that write() depends on.
        if (!checkModel(*model, w.defs, w.order, fault) || badName(*model, fault)) {
            report(error, fault.message);
            return false;
        }
        if (w.binary) {
            w.rank.resize(w.order.size());
            // rank is the inverse of order: order {2, 0, 1} gives rank[2] = 0, rank[0] = 1 and
            // rank[1] = 2.
            for (uint32_t k = 0; k < w.order.size(); ++k) w.rank[w.order[k]] = k;
        }
        w.write();
        text = std::move(w.out);
        return true;
    } catch (const std::bad_alloc &) {
        report(error, "out of memory");
        return false;
    }
}

} // namespace
} // namespace zorle::tools::aiger

using namespace zorle::tools::aiger;

extern "C" {

ZORLE_TOOLS_API int zorle_aiger_write(FILE *out, const zorle_aiger *model, zorle_aiger_form form,
                                      zorle_aiger_error *error) {
    std::string text;
    if (!format(model, form, text, error)) return 0;
    // The whole text exists before the first byte goes out, so a model that is refused leaves the
    // stream untouched. The flush brings out errors that stdio would otherwise hold back in its
    // buffer; the stream stays open.
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        report(error, "write error");
        return 0;
    }
    if (error != nullptr) *error = zorle_aiger_error{0, -1, ""};
    return 1;
}

ZORLE_TOOLS_API char *zorle_aiger_write_buffer(const zorle_aiger *model, zorle_aiger_form form, size_t *size,
                                               zorle_aiger_error *error) {
    std::string text;
    if (!format(model, form, text, error)) return nullptr;
    // The buffer comes from malloc and passes to the caller. The extra byte holds a terminator
    // that *size does not count; binary text may hold zero bytes itself, so its length is to be
    // taken from *size.
    char *buffer = static_cast<char *>(std::malloc(text.size() + 1));
    if (buffer == nullptr) {
        report(error, "out of memory");
        return nullptr;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    if (size != nullptr) *size = text.size();
    if (error != nullptr) *error = zorle_aiger_error{0, -1, ""};
    return buffer;
}

} // extern "C"
