// expression.cpp -- Boolean expressions as text: the reader behind
// BDD.add_expr, which builds the function as it parses, and the writer
// behind BDD.to_expr, whose text the reader reads back as the same function.
//
// The syntax, from the lowest precedence up:
//
//     expr    := implies { ("<->" | "<=>") implies }           left to right
//     implies := or [ ("->" | "=>") implies ]                 right to left
//     or      := xor { ("|" | "\/") xor }
//     xor     := and { ("^" | "#") and }
//     and     := unary { ("&" | "/\") unary }
//     unary   := ("~" | "!") unary
//              | ("\E" | "\A") name { "," name } ":" expr    as far right as it goes
//              | "TRUE" | "True" | "FALSE" | "False" | name | "(" expr ")"
//              | "ite" "(" expr "," expr "," expr ")"
//     name    := [A-Za-z_][A-Za-z0-9_.']*  (not TRUE, True, FALSE or False;
//                                           ite only when no "(" follows)
//              | '"' { any character but '"' and '\', or '\"', or '\\' } '"'
//
// The quoted form names variables whose names are not identifiers (loaded
// from a file, say); the writer uses it for those alone.
#include <cstring>

#include "manager.hpp"

namespace zorle::python {

namespace {

// Nesting deeper than this is refused, so that the reader's recursion stays
// far inside any thread's stack.
constexpr int kMaxDepth = 1000;

bool starts_identifier(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool continues_identifier(char c) { return starts_identifier(c) || (c >= '0' && c <= '9') || c == '.' || c == '\''; }

// True when name can stand in an expression unquoted.
bool plain_name(std::string_view name) {
    if (name.empty() || !starts_identifier(name[0])) return false;
    for (const char c : name)
        if (!continues_identifier(c)) return false;
    return name != "TRUE" && name != "FALSE" && name != "True" && name != "False";
}

enum class Token {
    End,
    Name, // text holds the name
    True,
    False,
    Not,
    And,
    Or,
    Xor,
    Implies,
    Equiv,
    Exists,
    Forall,
    Open,
    Close,
    Comma,
    Colon,
};

const char *describe(Token t) {
    switch (t) {
    case Token::End: return "the end of the text";
    case Token::Name: return "a name";
    case Token::True: return "TRUE";
    case Token::False: return "FALSE";
    case Token::Not: return "'~'";
    case Token::And: return "'&'";
    case Token::Or: return "'|'";
    case Token::Xor: return "'^'";
    case Token::Implies: return "'->'";
    case Token::Equiv: return "'<->'";
    case Token::Exists: return "'\\E'";
    case Token::Forall: return "'\\A'";
    case Token::Open: return "'('";
    case Token::Close: return "')'";
    case Token::Comma: return "','";
    case Token::Colon: return "':'";
    }
    return "?";
}

class Reader {
public:
    Reader(Manager &m, std::string_view text) : m_(m), text_(text) { next(); }

    zorle::bdd read() {
        zorle::bdd f = expression();
        if (token_ != Token::End) fail("expected an operator or the end of the text, found " + found());
        return f;
    }

private:
    // ---- tokens ----

    // The position of a byte of the text as Python counts it, in
    // characters.
    size_t characters_before(size_t byte) const {
        return static_cast<size_t>(py::len(text_to_python(std::string(text_.substr(0, byte)))));
    }

    [[noreturn]] void fail_at(size_t byte, const std::string &message) const {
        // SyntaxError(message, (filename, lineno, offset, text)), offset
        // counting from 1.
        const size_t position = characters_before(byte);
        const py::tuple details = py::make_tuple("<expression>", 1, position + 1, text_to_python(std::string(text_)));
        PyErr_SetObject(
            PyExc_SyntaxError,
            py::make_tuple(text_to_python("add_expr: " + message + " at position " + std::to_string(position)), details)
                .ptr());
        throw py::error_already_set();
    }
    [[noreturn]] void fail(const std::string &message) const { fail_at(start_, message); }

    std::string found() const {
        if (token_ == Token::Name) return "the name " + std::string(py::repr(name_to_python(name_.c_str())));
        return describe(token_);
    }

    bool at(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

    void next() {
        while (pos_ < text_.size() && std::strchr(" \t\r\n", text_[pos_]) != nullptr) ++pos_;
        start_ = pos_;
        if (pos_ >= text_.size()) {
            token_ = Token::End;
            return;
        }
        const char c = text_[pos_];
        if (starts_identifier(c)) {
            size_t end = pos_ + 1;
            while (end < text_.size() && continues_identifier(text_[end])) ++end;
            name_.assign(text_.substr(pos_, end - pos_));
            pos_ = end;
            token_ = name_ == "TRUE" || name_ == "True"     ? Token::True
                     : name_ == "FALSE" || name_ == "False" ? Token::False
                                                            : Token::Name;
            return;
        }
        if (c == '"') {
            name_.clear();
            size_t i = pos_ + 1;
            for (;; ++i) {
                if (i >= text_.size()) fail("the quoted name has no closing '\"'");
                if (text_[i] == '"') break;
                if (text_[i] == '\\') {
                    if (i + 1 < text_.size() && (text_[i + 1] == '"' || text_[i + 1] == '\\')) {
                        name_ += text_[++i];
                        continue;
                    }
                    fail_at(i, "a quoted name may escape only '\"' and '\\'");
                }
                name_ += text_[i];
            }
            pos_ = i + 1;
            token_ = Token::Name;
            return;
        }
        // The operators, longest first where one begins another.
        static constexpr struct {
            const char *text;
            Token token;
        } operators[] = {
            {"<->", Token::Equiv}, {"<=>", Token::Equiv}, {"->", Token::Implies}, {"=>", Token::Implies},
            {"/\\", Token::And},   {"\\/", Token::Or},    {"\\E", Token::Exists}, {"\\A", Token::Forall},
            {"~", Token::Not},     {"!", Token::Not},     {"&", Token::And},      {"|", Token::Or},
            {"^", Token::Xor},     {"#", Token::Xor},     {"(", Token::Open},     {")", Token::Close},
            {",", Token::Comma},   {":", Token::Colon},
        };
        for (const auto &op : operators)
            if (at(op.text)) {
                pos_ += std::strlen(op.text);
                token_ = op.token;
                return;
            }
        const py::str rest = text_to_python(std::string(text_.substr(pos_)));
        fail("unexpected character " + std::string(py::repr(rest[py::int_(0)])));
    }

    // ---- the grammar, one function per level ----

    zorle::bdd expression() {
        if (++depth_ > kMaxDepth) fail("the expression nests deeper than " + std::to_string(kMaxDepth) + " levels");
        zorle::bdd f = implication();
        while (token_ == Token::Equiv) {
            next();
            const zorle::bdd g = implication();
            f = ~(f ^ g);
        }
        --depth_;
        return f;
    }

    // a -> b -> c is a -> (b -> c): the operands first, folded from the
    // right, so that a long chain takes no stack.
    zorle::bdd implication() {
        std::vector<zorle::bdd> operands;
        operands.push_back(disjunction());
        while (token_ == Token::Implies) {
            next();
            operands.push_back(disjunction());
        }
        zorle::bdd f = operands.back();
        for (size_t i = operands.size() - 1; i-- > 0;) f = ~operands[i] | f;
        return f;
    }

    // The operands of a chain of one associative operator, combined in
    // balanced rounds: a & b & c & ... of n variables in the order takes
    // time n log n, where folding from the left takes n^2.
    template <class Next, class Combine>
    zorle::bdd chain(Token op, Next next_operand, Combine combine) {
        std::vector<zorle::bdd> operands;
        operands.push_back(next_operand());
        while (token_ == op) {
            next();
            operands.push_back(next_operand());
        }
        while (operands.size() > 1) {
            size_t kept = 0;
            for (size_t i = 0; i + 1 < operands.size(); i += 2)
                operands[kept++] = combine(operands[i], operands[i + 1]);
            if (operands.size() % 2 == 1) operands[kept++] = operands.back();
            operands.resize(kept);
        }
        return operands.front();
    }

    zorle::bdd disjunction() {
        return chain(
            Token::Or, [this] { return exclusive(); }, [](const zorle::bdd &f, const zorle::bdd &g) { return f | g; });
    }

    zorle::bdd exclusive() {
        return chain(
            Token::Xor, [this] { return conjunction(); },
            [](const zorle::bdd &f, const zorle::bdd &g) { return f ^ g; });
    }

    zorle::bdd conjunction() {
        return chain(
            Token::And, [this] { return unary(); }, [](const zorle::bdd &f, const zorle::bdd &g) { return f & g; });
    }

    zorle::bdd unary() {
        bool negate = false;
        while (token_ == Token::Not) {
            negate = !negate;
            next();
        }
        zorle::bdd f = operand();
        return negate ? ~f : f;
    }

    zorle::bdd operand() {
        switch (token_) {
        case Token::True: next(); return zorle::bdd::one();
        case Token::False: next(); return zorle::bdd::zero();
        case Token::Name: {
            if (name_ == "ite" && opens()) return ite();
            const Zorle_Variable v = variable();
            next();
            return m_.package().var(v);
        }
        case Token::Open: {
            const size_t open = start_;
            next();
            zorle::bdd f = expression();
            if (token_ != Token::Close)
                fail("expected ')' for the '(' at position " + std::to_string(open) + ", found " + found());
            next();
            return f;
        }
        case Token::Exists:
        case Token::Forall: return quantified();
        default: fail("expected a name, TRUE, FALSE, ite(, '(', '~' or a quantifier, found " + found());
        }
    }

    // True when the next token is '(': after the current one, blanks skipped.
    bool opens() const {
        size_t i = pos_;
        while (i < text_.size() && std::strchr(" \t\r\n", text_[i]) != nullptr) ++i;
        return i < text_.size() && text_[i] == '(';
    }

    // ite(f, g, h), the form to_expr writes.
    zorle::bdd ite() {
        next();
        const size_t open = start_;
        next();
        zorle::bdd parts[3];
        for (int i = 0; i < 3; ++i) {
            parts[i] = expression();
            const Token expected = i < 2 ? Token::Comma : Token::Close;
            if (token_ != expected)
                fail(std::string("expected ") + describe(expected) + " in the ite( at position " +
                     std::to_string(open) + ", found " + found());
            next();
        }
        return zorle::ite(parts[0], parts[1], parts[2]);
    }

    zorle::bdd quantified() {
        const bool exists = token_ == Token::Exists;
        next();
        std::vector<Zorle_Variable> vars;
        for (;;) {
            if (token_ != Token::Name) fail("expected the name of a quantified variable, found " + found());
            vars.push_back(variable());
            next();
            if (token_ != Token::Comma) break;
            next();
        }
        if (token_ != Token::Colon) fail("expected ',' or ':' after the quantified variables, found " + found());
        next();
        const zorle::bdd body = expression();
        const zorle::bdd set = zorle::cube(m_.package(), std::span<const Zorle_Variable>(vars));
        return exists ? zorle::exists(body, set) : zorle::forall(body, set);
    }

    // The variable of the current name token.
    Zorle_Variable variable() const {
        const Zorle_Variable v = m_.find(name_);
        if (v == 0) {
            const std::string message = "add_expr: unknown variable " +
                                        std::string(py::repr(name_to_python(name_.c_str()))) + " at position " +
                                        std::to_string(characters_before(start_));
            throw py::value_error(message);
        }
        return v;
    }

    Manager &m_;
    std::string_view text_;
    size_t pos_ = 0;   // where the next token begins, or blanks before it
    size_t start_ = 0; // where the current token begins
    Token token_ = Token::End;
    std::string name_;
    int depth_ = 0;
};

// ---- writing ----

// Precedences, lowest first; an operand of lower precedence than its place
// needs gets parentheses.
enum Precedence : int { kEquiv, kImplies, kOr, kXor, kAnd, kNot, kAtom };

void append_name(std::string &out, Zorle_Variable v) {
    const char *name = variable_name(v);
    if (plain_name(name)) {
        out += name;
        return;
    }
    out += '"';
    for (const char *p = name; *p != 0; ++p) {
        if (*p == '"' || *p == '\\') out += '\\';
        out += *p;
    }
    out += '"';
}

} // namespace

zorle::bdd parse_expression(Manager &m, std::string_view text) {
    m.check_open();
    return Reader(m, text).read();
}

// Each node is written as its Shannon expansion on its variable x: as
// ite(x, H, L), or x alone for the variable itself, in the ite form; in
// the infix form with the cofactors' special cases: x, ~x, x & H, ~x & L,
// ~x | H, x | L, x ^ L (where L is ~H) and x & H | ~x & L.  An explicit
// stack of pieces keeps the writer's depth off the call stack; the text
// repeats a shared subfunction wherever it occurs, since the syntax has no
// sharing.
std::string format_expression(const zorle::bdd &f, bool infix) {
    struct Piece {
        enum Kind : unsigned char { Text, Name, Function } kind;
        const char *text; // Text
        Zorle_Variable v; // Name
        Zorle_Edge edge;  // Function
        int place;        // Function: the precedence its place needs
    };
    const auto text = [](const char *t) { return Piece{Piece::Text, t, 0, {}, 0}; };
    const auto same = [](Zorle_Edge a, Zorle_Edge b) { return a.node == b.node && a.mark == b.mark; };

    std::string out;
    std::vector<Piece> todo{Piece{Piece::Function, nullptr, 0, f.edge(), kEquiv}};
    Piece parts[8];
    while (!todo.empty()) {
        const Piece piece = todo.back();
        todo.pop_back();
        if (piece.kind == Piece::Text) {
            out += piece.text;
            continue;
        }
        if (piece.kind == Piece::Name) {
            append_name(out, piece.v);
            continue;
        }
        const Zorle_Edge e = piece.edge;
        if (e.node->variable == 0) {
            out += e.mark == 0 ? "TRUE" : "FALSE";
            continue;
        }
        const Zorle_Variable v = e.node->variable;
        const Zorle_Edge high = Zorle_TransferMark(Zorle_GetThen(e), e.mark);
        const Zorle_Edge low = Zorle_TransferMark(Zorle_GetElse(e), e.mark);
        const bool low_false = same(low, zorle_termFalse), low_true = same(low, zorle_termTrue);
        const bool high_false = same(high, zorle_termFalse), high_true = same(high, zorle_termTrue);

        // This node's text as pieces, in order, and its precedence.
        int n = 0;
        int precedence = kOr;
        const auto literal = [&](bool negated) {
            if (negated) parts[n++] = text("~");
            parts[n++] = Piece{Piece::Name, nullptr, v, {}, 0};
        };
        const auto operand = [&](const char *op, Zorle_Edge g, int place) {
            parts[n++] = text(op);
            parts[n++] = Piece{Piece::Function, nullptr, 0, g, place};
        };
        if (!infix) {
            if (low_false && high_true) {
                literal(false);
            } else {
                parts[n++] = text("ite(");
                literal(false);
                operand(", ", high, kEquiv);
                operand(", ", low, kEquiv);
                parts[n++] = text(")");
            }
            for (int i = n; i-- > 0;) todo.push_back(parts[i]);
            continue;
        }
        if (low_false && high_true) {
            literal(false);
            precedence = kAtom;
        } else if (low_true && high_false) {
            literal(true);
            precedence = kNot;
        } else if (low_false) {
            literal(false), operand(" & ", high, kAnd);
            precedence = kAnd;
        } else if (high_false) {
            literal(true), operand(" & ", low, kAnd);
            precedence = kAnd;
        } else if (low_true) {
            literal(true), operand(" | ", high, kOr);
        } else if (high_true) {
            literal(false), operand(" | ", low, kOr);
        } else if (low.node == high.node) { // low is ~high
            literal(false), operand(" ^ ", low, kXor);
            precedence = kXor;
        } else {
            literal(false), operand(" & ", high, kAnd);
            parts[n++] = text(" | ");
            literal(true), operand(" & ", low, kAnd);
        }
        const bool wrap = precedence < piece.place;
        if (wrap) todo.push_back(text(")"));
        for (int i = n; i-- > 0;) todo.push_back(parts[i]);
        if (wrap) todo.push_back(text("("));
    }
    return out;
}

} // namespace zorle::python
