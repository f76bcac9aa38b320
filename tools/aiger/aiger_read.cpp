// aiger_read.cpp -- the AIGER reader: the bytes of an "aag" or "aig" file
// to a zorle_aiger, or a message naming the line (ASCII) or byte offset
// (binary) of the first fault.
//
// One pass over the bytes reads the header, checks its counts against the
// size of the file before anything is allocated for them, then reads every
// item and checks its literals as it goes (the binary form's order
// constraints included), then the symbols and the comment.  An ASCII model
// is then checked whole (variables defined twice, undefined literals,
// cycles), which also orders its AND gates; a binary one is in order by
// construction.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "aiger_model.hpp"

namespace zorle::tools::aiger {
namespace {

// A fault found while reading: its line (ASCII) or offset (binary).
struct Fault {
    int64_t line;
    int64_t offset;
    std::string message;
};

// A byte as it may stand in a message.
std::string shownByte(unsigned char c) {
    char text[16];
    if (c == '\n') return "a newline";
    if (c >= 0x20 && c < 0x7f)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "byte 0x%02x", c);
    return text;
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Inputs take no bytes in the binary form, so nothing else bounds their
// count there: this many, and 4 more per byte of the file.
constexpr uint64_t kFreeBinaryInputs = 65536;
constexpr uint64_t kBinaryInputsPerByte = 4;

class Parser {
public:
    Parser(const unsigned char *data, size_t size, OwnedModel &m) : p_(data), size_(size), m_(m) {}

    void parse() {
        header();
        items();
        symbols();
        m_.publish();
        if (binary_) {
            m_.andOrder.resize(m_.ands.size());
            std::iota(m_.andOrder.begin(), m_.andOrder.end(), 0u);
        } else {
            Definitions defs;
            ItemFault fault;
            if (!checkModel(m_.pub, defs, m_.andOrder, fault)) throw Fault{lineOf(fault), -1, fault.message};
        }
        m_.publish();
    }

private:
    [[noreturn]] void failAt(size_t offset, const char *format, ...) __attribute__((format(printf, 3, 4))) {
        char text[200];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        throw Fault{binary_ ? 0 : line_, binary_ ? int64_t(offset) : -1, text};
    }

    // The line of an item of an ASCII file: the header is line 1, then one
    // line per item, section after section.
    int64_t lineOf(const ItemFault &f) const {
        const zorle_aiger &m = m_.pub;
        int64_t first = 2;
        switch (f.section) {
        case Section::None: return 1;
        case Section::And: first += m.nconstraints; [[fallthrough]];
        case Section::Constraint: first += m.nbad; [[fallthrough]];
        case Section::Bad: first += m.noutputs; [[fallthrough]];
        case Section::Output: first += m.nlatches; [[fallthrough]];
        case Section::Latch: first += m.ninputs; [[fallthrough]];
        case Section::Input: break;
        }
        return first + f.index;
    }

    // "input 3", or what alone when index is negative.
    static std::string label(const char *what, int64_t index) {
        return index < 0 ? std::string(what) : std::string(what) + " " + std::to_string(index);
    }

    // The numbers of one line, separated by single spaces, up to max of
    // them, their offsets in at; returns how many there were and leaves
    // the newline to endLine, so that the checks of the numbers still
    // name their line.  what and index name the item in messages.
    int numbers(uint64_t *values, size_t *at, int max, const char *what, int64_t index) {
        if (pos_ >= size_) failAt(size_, "unexpected end of file: %s is missing", label(what, index).c_str());
        int n = 0;
        while (true) {
            if (pos_ >= size_ || !isDigit(p_[pos_]))
                failAt(pos_, "%s: expected a number, found %s", label(what, index).c_str(),
                       pos_ >= size_ ? "the end of the file" : shownByte(p_[pos_]).c_str());
            if (n == max)
                failAt(pos_, "%s: more than %d number%s on its line", label(what, index).c_str(), max,
                       max == 1 ? "" : "s");
            at[n] = pos_;
            uint64_t v = 0;
            while (pos_ < size_ && isDigit(p_[pos_])) {
                v = v * 10 + (p_[pos_++] - '0');
                if (v > UINT32_MAX) failAt(at[n], "%s: number too large", label(what, index).c_str());
            }
            values[n++] = v;
            if (pos_ < size_ && p_[pos_] == ' ') {
                ++pos_;
                continue;
            }
            if (pos_ < size_ && p_[pos_] != '\n')
                failAt(pos_, "%s: unexpected %s after a number", label(what, index).c_str(),
                       shownByte(p_[pos_]).c_str());
            return n;
        }
    }

    // Past the newline that ends the line (absent at the end of the file).
    void endLine() {
        if (pos_ < size_) ++pos_;
        ++line_;
    }

    void header() {
        if (size_ < 4 || p_[0] != 'a' || (p_[1] != 'a' && p_[1] != 'i') || p_[2] != 'g' || p_[3] != ' ')
            throw Fault{1, 0, "not an AIGER file: it must begin with \"aag \" or \"aig \""};
        binary_ = p_[1] == 'i';
        pos_ = 4;
        uint64_t h[9] = {};
        size_t at[9];
        const int n = numbers(h, at, 9, "the header", -1);
        if (n < 5) failAt(at[0], "the header has %d number%s; it needs at least M I L O A", n, n == 1 ? "" : "s");
        const uint64_t M = h[0], I = h[1], L = h[2], O = h[3], A = h[4], B = h[5], C = h[6], J = h[7], F = h[8];
        if (M > kMaxVar) failAt(at[0], "M = %" PRIu64 " is too large: literals must fit 32 bits", M);
        if (J != 0) failAt(at[7], "justice properties are not supported (J = %" PRIu64 ")", J);
        if (F != 0) failAt(at[8], "fairness constraints are not supported (F = %" PRIu64 ")", F);
        if (binary_ && M != I + L + A)
            failAt(at[0], "M = %" PRIu64 " differs from I + L + A = %" PRIu64 ", as the binary form requires it not to",
                   M, I + L + A);
        if (!binary_ && M < I + L + A) failAt(at[0], "M = %" PRIu64 " is less than I + L + A = %" PRIu64, M, I + L + A);

        // The fewest bytes the items take (a digit and a newline per
        // literal, the last newline may be missing): the counts are
        // refused before anything is allocated for them.
        const uint64_t need = binary_ ? 2 * (L + O + B + C + A) : 2 * (I + O + B + C) + 4 * L + 6 * A;
        const uint64_t left = size_ - pos_;
        if (need > left + 1)
            failAt(at[1],
                   "the header declares more items than the file holds: they take at least %" PRIu64
                   " bytes, and %" PRIu64 " follow the header",
                   need, left);
        if (binary_ && I > kFreeBinaryInputs + kBinaryInputsPerByte * uint64_t(size_))
            failAt(at[1],
                   "%" PRIu64 " inputs are more than a binary file of %zu bytes may declare (at most %" PRIu64 ")", I,
                   size_, kFreeBinaryInputs + kBinaryInputsPerByte * uint64_t(size_));

        zorle_aiger &m = m_.pub;
        m.maxvar = uint32_t(M);
        m.ninputs = uint32_t(I);
        m.nlatches = uint32_t(L);
        m.noutputs = uint32_t(O);
        m.nands = uint32_t(A);
        m.nbad = uint32_t(B);
        m.nconstraints = uint32_t(C);
        m.form = binary_ ? ZORLE_AIGER_BINARY : ZORLE_AIGER_ASCII;
        endLine();
    }

    void checkLiteral(uint32_t lit, size_t at, bool defines, const char *what, uint32_t index) {
        if (!literalIsValid(lit, m_.pub.maxvar, defines))
            failAt(at, "%s %" PRIu32 ": %s", what, index, literalFault(lit, m_.pub.maxvar, defines).c_str());
    }

    // One literal on a line of its own.
    uint32_t single(bool defines, const char *what, uint32_t index) {
        uint64_t v;
        size_t at;
        numbers(&v, &at, 1, what, index);
        checkLiteral(uint32_t(v), at, defines, what, index);
        endLine();
        return uint32_t(v);
    }

    void literals(std::vector<uint32_t> &into, uint32_t count, Section s) {
        into.reserve(count);
        for (uint32_t i = 0; i < count; ++i) into.push_back(single(false, sectionName(s), i));
    }

    void items() {
        const zorle_aiger &m = m_.pub;
        m_.inputs.reserve(m.ninputs);
        for (uint32_t i = 0; i < m.ninputs; ++i) m_.inputs.push_back(binary_ ? 2 * (i + 1) : single(true, "input", i));

        m_.latches.reserve(m.nlatches);
        for (uint32_t i = 0; i < m.nlatches; ++i) {
            uint64_t v[3];
            size_t at[3];
            const int skip = binary_ ? 1 : 0; // the binary form leaves out the latch's literal
            const int n = numbers(v + skip, at + skip, 3 - skip, "latch", i) + skip;
            if (binary_) v[0] = 2 * (uint64_t(m.ninputs) + i + 1), at[0] = at[1];
            if (n < 2) failAt(at[0], "latch %" PRIu32 ": its next state is missing", i);
            zorle_aiger_latch l{uint32_t(v[0]), uint32_t(v[1]), n == 3 ? uint32_t(v[2]) : 0};
            if (!binary_) checkLiteral(l.lit, at[0], true, "latch", i);
            checkLiteral(l.next, at[1], false, "latch", i);
            if (!resetIsValid(l.reset, l.lit))
                failAt(at[2], "latch %" PRIu32 ": reset %" PRIu32 " is not 0, 1 or the latch's literal %" PRIu32, i,
                       l.reset, l.lit);
            endLine();
            m_.latches.push_back(l);
        }
        literals(m_.outputs, m.noutputs, Section::Output);
        literals(m_.bad, m.nbad, Section::Bad);
        literals(m_.constraints, m.nconstraints, Section::Constraint);

        m_.ands.reserve(m.nands);
        if (binary_) {
            uint32_t lhs = 2 * (m.ninputs + m.nlatches);
            for (uint32_t i = 0; i < m.nands; ++i) {
                lhs += 2;
                const size_t at0 = pos_;
                const uint32_t delta0 = delta(i);
                const size_t at1 = pos_;
                const uint32_t delta1 = delta(i);
                if (delta0 == 0) failAt(at0, "AND %" PRIu32 " (lhs %" PRIu32 "): its first delta is 0", i, lhs);
                if (delta0 > lhs)
                    failAt(at0, "AND %" PRIu32 " (lhs %" PRIu32 "): its first delta %" PRIu32 " exceeds lhs", i, lhs,
                           delta0);
                const uint32_t rhs0 = lhs - delta0;
                if (delta1 > rhs0)
                    failAt(at1,
                           "AND %" PRIu32 " (lhs %" PRIu32 "): its second delta %" PRIu32 " exceeds rhs0 = %" PRIu32, i,
                           lhs, delta1, rhs0);
                m_.ands.push_back({lhs, rhs0, rhs0 - delta1});
            }
        } else {
            for (uint32_t i = 0; i < m.nands; ++i) {
                uint64_t v[3];
                size_t at[3];
                if (numbers(v, at, 3, "AND", i) < 3) failAt(at[0], "AND %" PRIu32 ": it needs three literals", i);
                const zorle_aiger_and a{uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2])};
                checkLiteral(a.lhs, at[0], true, "AND", i);
                checkLiteral(a.rhs0, at[1], false, "AND", i);
                checkLiteral(a.rhs1, at[2], false, "AND", i);
                endLine();
                m_.ands.push_back(a);
            }
        }
    }

    // One number of the binary AND section: 7 bits a byte, the lowest
    // first, the high bit set on every byte but the last.
    uint32_t delta(uint32_t gate) {
        const size_t start = pos_;
        uint64_t x = 0;
        for (int shift = 0;; shift += 7) {
            if (pos_ >= size_)
                failAt(start, "unexpected end of file inside AND %" PRIu32 " (of %" PRIu32 ")", gate, m_.pub.nands);
            const unsigned char b = p_[pos_++];
            x |= uint64_t(b & 0x7f) << shift;
            if (x > UINT32_MAX || (shift == 28 && (b & 0x80)))
                failAt(start, "AND %" PRIu32 ": a delta does not fit 32 bits", gate);
            if ((b & 0x80) == 0) return uint32_t(x);
        }
    }

    void symbols() {
        const zorle_aiger &m = m_.pub;
        m_.inputNames.assign(m.ninputs, nullptr);
        m_.latchNames.assign(m.nlatches, nullptr);
        m_.outputNames.assign(m.noutputs, nullptr);
        m_.badNames.assign(m.nbad, nullptr);
        m_.constraintNames.assign(m.nconstraints, nullptr);
        // A name and its NUL take no more than the line that holds it, so
        // the store never moves and the names may be pointed at at once.
        m_.nameStore.reserve(size_ - pos_);
        while (pos_ < size_) {
            const size_t start = pos_;
            const unsigned char kind = p_[pos_];
            if (kind == 'c' && (pos_ + 1 == size_ || p_[pos_ + 1] == '\n')) {
                pos_ = pos_ + 1 == size_ ? size_ : pos_ + 2;
                m_.comment.assign(reinterpret_cast<const char *>(p_) + pos_, size_ - pos_);
                m_.hasComment = true;
                return;
            }
            std::vector<const char *> *names = nullptr;
            Section section = Section::None;
            switch (kind) {
            case 'i': names = &m_.inputNames, section = Section::Input; break;
            case 'l': names = &m_.latchNames, section = Section::Latch; break;
            case 'o': names = &m_.outputNames, section = Section::Output; break;
            case 'b': names = &m_.badNames, section = Section::Bad; break;
            case 'c': names = &m_.constraintNames, section = Section::Constraint; break;
            case 'j':
            case 'f':
                failAt(start, "a symbol for a %s, but the model has none",
                       kind == 'j' ? "justice property" : "fairness constraint");
            default:
                failAt(start,
                       "unexpected %s after the AND gates: expected a symbol (i, l, o, b or c, a position, "
                       "a space, a name) or the comment section (a line \"c\")",
                       shownByte(kind).c_str());
            }
            const char *what = sectionName(section);
            ++pos_;
            if (pos_ >= size_ || !isDigit(p_[pos_]))
                failAt(pos_, "bad symbol line: expected the position of the %s after '%c'", what, kind);
            uint64_t index = 0;
            while (pos_ < size_ && isDigit(p_[pos_])) {
                index = index * 10 + (p_[pos_++] - '0');
                if (index > UINT32_MAX) break;
            }
            if (index >= names->size())
                failAt(start + 1, "a symbol for %s %" PRIu64 ", but the model has %zu", what, index, names->size());
            if (pos_ >= size_ || p_[pos_] != ' ')
                failAt(pos_, "bad symbol line: expected a space after the position, found %s",
                       pos_ >= size_ ? "the end of the file" : shownByte(p_[pos_]).c_str());
            ++pos_;
            if ((*names)[index] != nullptr) failAt(start, "%s %" PRIu64 " has a second symbol", what, index);
            const size_t end = std::find(p_ + pos_, p_ + size_, '\n') - p_;
            if (std::memchr(p_ + pos_, 0, end - pos_) != nullptr)
                failAt(pos_, "the symbol of %s %" PRIu64 " holds a NUL byte", what, index);
            (*names)[index] = m_.nameStore.data() + m_.nameStore.size();
            m_.nameStore.insert(m_.nameStore.end(), p_ + pos_, p_ + end);
            m_.nameStore.push_back('\0');
            pos_ = end;
            endLine();
        }
    }

    const unsigned char *p_;
    size_t size_;
    size_t pos_ = 0;
    int64_t line_ = 1;
    bool binary_ = false;
    OwnedModel &m_;
};

void report(zorle_aiger_error *error, const char *source, int64_t line, int64_t offset, const std::string &message) {
    if (error == nullptr) return;
    error->line = line;
    error->offset = offset;
    if (line > 0)
        std::snprintf(error->message, sizeof error->message, "%s:%" PRId64 ": %s", source, line, message.c_str());
    else if (offset >= 0)
        std::snprintf(error->message, sizeof error->message, "%s: byte %" PRId64 ": %s", source, offset,
                      message.c_str());
    else
        std::snprintf(error->message, sizeof error->message, "%s: %s", source, message.c_str());
}

zorle_aiger *parseBytes(const unsigned char *data, size_t size, const char *source, zorle_aiger_error *error) {
    OwnedModel *m = nullptr;
    try {
        m = new OwnedModel;
        Parser(data, size, *m).parse();
        if (error != nullptr) *error = zorle_aiger_error{0, -1, ""};
        return &m->pub;
    } catch (const Fault &fault) {
        delete m;
        report(error, source, fault.line, fault.offset, fault.message);
    } catch (const std::bad_alloc &) {
        delete m;
        report(error, source, 0, -1, "out of memory");
    }
    return nullptr;
}

// The whole file at path, or false with the reason in why.
bool readFile(const char *path, std::vector<unsigned char> &bytes, std::string &why) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (!ok)
        why = std::string("cannot read: ") + std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        ok = false, why = "is a directory, not a file";
    if (ok) {
        try {
            if (S_ISREG(st.st_mode)) bytes.reserve(size_t(st.st_size));
            unsigned char chunk[65536];
            while (true) {
                const ssize_t n = read(fd, chunk, sizeof chunk);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    ok = false;
                    why = std::string("cannot read: ") + std::strerror(errno);
                }
                if (n <= 0) break;
                bytes.insert(bytes.end(), chunk, chunk + n);
            }
        } catch (const std::bad_alloc &) {
            ok = false;
            why = "out of memory";
        }
    }
    close(fd);
    return ok;
}

} // namespace
} // namespace zorle::tools::aiger

using namespace zorle::tools::aiger;

extern "C" {

ZORLE_TOOLS_API zorle_aiger *zorle_aiger_parse(const void *data, size_t size, const char *source,
                                               zorle_aiger_error *error) {
    static const unsigned char nothing = 0;
    return parseBytes(data == nullptr ? &nothing : static_cast<const unsigned char *>(data), data == nullptr ? 0 : size,
                      source == nullptr ? "<memory>" : source, error);
}

ZORLE_TOOLS_API zorle_aiger *zorle_aiger_read(const char *path, zorle_aiger_error *error) {
    std::vector<unsigned char> bytes;
    std::string why;
    if (path == nullptr) {
        report(error, "<no path>", 0, -1, "no file named");
        return nullptr;
    }
    if (!readFile(path, bytes, why)) {
        report(error, path, 0, -1, why);
        return nullptr;
    }
    return zorle_aiger_parse(bytes.data(), bytes.size(), path, error);
}

ZORLE_TOOLS_API void zorle_aiger_free(zorle_aiger *model) { delete reinterpret_cast<OwnedModel *>(model); }

ZORLE_TOOLS_API uint32_t zorle_aiger_properties(const zorle_aiger *model, const uint32_t **literals,
                                                const char *const **names) {
    const bool bad = model->nbad > 0;
    if (literals != nullptr) *literals = bad ? model->bad : model->outputs;
    if (names != nullptr) *names = bad ? model->bad_names : model->output_names;
    return bad ? model->nbad : model->noutputs;
}

} // extern "C"
