// Argument errors: one line on standard output, a 5-second pause, status 1.
// Every case is a test of its own, so that CTest runs the pauses in parallel.
#include <functional>
#include <string>

#include "support/fatal.hpp"
#include "support/package.hpp"

namespace {

using zt::Pause;
using zt::Stream;

// One row of the table: a call that must end the process and the line it must print.
// EndsTheProcess starts a fresh package before running the body, so variables are numbered from 1
// in each case.
struct Case {
    // Becomes the test's name and the text that failures print.
    const char *name;
    std::function<void()> body;
    // The expected line in full, with its newline.
    const char *text;
};

// A function made in the previous generation: obsolete now.
Zorle_Edge obsolete() {
    // p and q themselves survive the new generation, since variables are kept for good; only their
    // conjunction becomes obsolete.
    const Zorle_Edge f = zt::AND(zt::var("p"), zt::var("q"));
    Zorle_IncCounter();
    return f;
}

// The first variable of a fresh package gets index 1, so the table then has entries 0 and 1 and v
// = 2 is the first index past it.
Zorle_Edge a() { return zt::var("a"); }
const Zorle_Edge null{nullptr, 0};

// The rows also fix the order of the checks. A null argument is reported before an obsolete one,
// even when the null is h and the obsolete one is f; f is examined before v; among several bad
// arguments the first is named.
const Case cases[] = {
    {"FoaBadPf", [] { (void)Zorle_FoaNode(1, obsolete(), zorle_termTrue); }, "ERROR (Zorle_FoaNode): Bad pf\n"},
    {"FoaBadPt", [] { (void)Zorle_FoaNode(1, zorle_termTrue, obsolete()); }, "ERROR (Zorle_FoaNode): Bad pt\n"},
    {"FoaPfBeforePt",
     [] {
         // The two edges differ in their mark, so this is not the case of equal successors. Both
         // are bad and pf is named.
         const Zorle_Edge x = obsolete();
         (void)Zorle_FoaNode(1, Zorle_NOT(x), x);
     },
     "ERROR (Zorle_FoaNode): Bad pf\n"},
    {"FoaSelected",
     [] {
         const Zorle_Edge x = a();
         // The variable's node is not obsolete; being selected is enough to have it refused.
         Zorle_SelectNode(x);
         (void)Zorle_FoaNode(2, zorle_termFalse, x);
     },
     "ERROR (Zorle_FoaNode): Bad pt\n"},

    {"IteNullF", [] { (void)Zorle_ITE(null, a(), a()); }, "ERROR (Zorle_ITE): f = NULL!\n"},
    {"IteNullG", [] { (void)Zorle_ITE(a(), null, a()); }, "ERROR (Zorle_ITE): g = NULL!\n"},
    {"IteNullH", [] { (void)Zorle_ITE(a(), a(), null); }, "ERROR (Zorle_ITE): h = NULL!\n"},
    {"IteNullBeforeBad", [] { (void)Zorle_ITE(obsolete(), a(), null); }, "ERROR (Zorle_ITE): h = NULL!\n"},
    {"IteBadF", [] { (void)Zorle_ITE(obsolete(), a(), zorle_termFalse); }, "ERROR (Zorle_ITE): Bad f\n"},
    {"IteBadG",
     [] {
         const Zorle_Edge x = obsolete();
         (void)Zorle_ITE(a(), Zorle_NOT(x), zorle_termFalse);
     },
     "ERROR (Zorle_ITE): Bad g\n"},
    {"IteBadH", [] { (void)Zorle_ITE(a(), zorle_termTrue, obsolete()); }, "ERROR (Zorle_ITE): Bad h\n"},
    {"IteBadFBeforeG",
     [] {
         const Zorle_Edge x = obsolete();
         (void)Zorle_ITE(x, x, x);
     },
     "ERROR (Zorle_ITE): Bad f\n"},

    // Nodes of the constant's variable 0 reach the constant's null
    // successors as cofactors; the then call meets one as its h.
    {"IteOnTheConstantsVariable",
     [] {
         // All three arguments have variable 0, so the then call gets true, true and the
         // constant's null successor. Using a() as the else edge of m0 keeps it a different node
         // from n0.
         const Zorle_Edge n0 = Zorle_FoaNode(0, zorle_termFalse, zorle_termTrue);
         const Zorle_Edge m0 = Zorle_FoaNode(0, a(), zorle_termTrue);
         (void)Zorle_ITE(n0, m0, zorle_termFalse);
     },
     "ERROR (Zorle_ITE): h = NULL!\n"},

    {"RestrictNullF", [] { (void)Zorle_Restrict(null, 1, 1); }, "ERROR (Zorle_Restrict): f = NULL!\n"},
    {"RestrictBadF", [] { (void)Zorle_Restrict(obsolete(), 1, 1); }, "ERROR (Zorle_Restrict): Bad f\n"},
    {"RestrictNegativeV", [] { (void)Zorle_Restrict(a(), -1, 0); }, "ERROR (Zorle_Restrict): Bad v = -1\n"},
    {"RestrictVPastTable", [] { (void)Zorle_Restrict(a(), 2, 0); }, "ERROR (Zorle_Restrict): Bad v = 2\n"},
    {"ANullF", [] { (void)Zorle_A(null, -1); }, "ERROR (Zorle_A): f = NULL!\n"},
    {"ABadF", [] { (void)Zorle_A(Zorle_NOT(obsolete()), 1); }, "ERROR (Zorle_A): Bad f\n"},
    {"ABadV", [] { (void)Zorle_A(a(), 99); }, "ERROR (Zorle_A): Bad v = 99\n"},
    {"ENullF", [] { (void)Zorle_E(null, 1); }, "ERROR (Zorle_E): f = NULL!\n"},
    {"EBadF", [] { (void)Zorle_E(obsolete(), 1); }, "ERROR (Zorle_E): Bad f\n"},
    {"EBadV", [] { (void)Zorle_E(Zorle_NOT(a()), -2147483647 - 1); }, "ERROR (Zorle_E): Bad v = -2147483648\n"},
    {"ComposeNullF", [] { (void)Zorle_Compose(null, 1, a()); }, "ERROR (Zorle_Compose): f = NULL!\n"},
    {"ComposeBadF", [] { (void)Zorle_Compose(obsolete(), 1, a()); }, "ERROR (Zorle_Compose): Bad f\n"},
    {"ComposeBadV", [] { (void)Zorle_Compose(a(), 5, a()); }, "ERROR (Zorle_Compose): Bad v = 5\n"},
    // g is examined by ITE, as its first argument, where f depends on v.
    {"ComposeNullG",
     [] {
         // b is created before a() runs, so it is variable 1 and the top of the disjunction, where
         // g is put in.
         const Zorle_Edge b = zt::var("b");
         (void)Zorle_Compose(zt::OR(a(), b), Zorle_GetVariable(b), null);
     },
     "ERROR (Zorle_ITE): f = NULL!\n"},
    {"ComposeObsoleteG",
     [] {
         // g comes first because obsolete() opens a generation. A disjunction built before that
         // would be obsolete too, and Compose would report its own f instead.
         const Zorle_Edge g = obsolete();
         const Zorle_Edge b = zt::var("b");
         (void)Zorle_Compose(zt::OR(a(), b), Zorle_GetVariable(b), g);
     },
     "ERROR (Zorle_ITE): Bad f\n"},
};

// GoogleTest finds this by argument-dependent lookup; without it, a failure would show the raw
// bytes of the Case.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class ArgumentError : public ::testing::TestWithParam<Case> {};

TEST_P(ArgumentError, EndsTheProcess) {
    const Case &c = GetParam();
    zt::expectFatal(
        [&c] {
            zt::start();
            c.body();
        },
        Stream::out, c.text, Pause::yes);
}

// GoogleTest requires these names to be unique and free of spaces and punctuation, which limits
// what a new row may be called.
INSTANTIATE_TEST_SUITE_P(Fatal, ArgumentError, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &test) { return std::string(test.param.name); });

} // namespace
