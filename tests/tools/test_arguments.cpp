// The tools' argument errors: the package's form, on standard output,
// after the pause.  Every case its own CTest test, so the pauses overlap.
#include <cstdio>

#include <gtest/gtest.h>

#include "support/fatal.hpp"
#include "support/package.hpp"
#include "zorle_tools.h"

// A method as a C client passes it (methods_from_c.c).
extern "C" int64_t zt_reorder_with_value(int method);
// Takes the method as a plain int, so a case can hand over -1, for which there is no enumerator to
// name.
extern "C" void zt_reorder_automatic_with_value(int method);

namespace {

using zt::Pause;
using zt::Stream;

// One row of the table. The body is a plain function pointer, so the lambdas below cannot capture:
// each has to make its own variables and functions before the call under test.
struct Case {
    const char *name;
    void (*body)();
    const char *message;
};

// Returns an edge that has gone stale: the conjunction is neither fortified nor refreshed before
// Zorle_IncCounter opens a new generation. Calling it also makes variables a and b, which counts
// where a case relies on variable numbers.
Zorle_Edge obsolete() {
    const Zorle_Edge f = zt::AND(zt::var("a"), zt::var("b"));
    Zorle_IncCounter();
    return f;
}

// A row spoils one argument and keeps the others acceptable, so the message shows which check
// fired. In exists_bad_f, for example, the stale f comes with zorle_termTrue, the empty cube, as
// its variables.
const Case cases[] = {
    {"exists_null_f", [] { (void)zorle_exists(nullptr, zorle_termNull, zorle_termTrue); },
     "ERROR (zorle_exists): f = NULL!\n"},
    {"fresh_null_f", [] { zorle_fresh(zorle_termNull); }, "ERROR (zorle_fresh): f = NULL!\n"},
    {"exists_bad_f", [] { (void)zorle_exists(nullptr, obsolete(), zorle_termTrue); }, "ERROR (zorle_exists): Bad f\n"},
    {"exists_vars_not_a_cube", [] { (void)zorle_exists(nullptr, zt::var("a"), zt::OR(zt::var("a"), zt::var("b"))); },
     "ERROR (zorle_exists): Bad vars\n"},
    {"forall_negative_literal", [] { (void)zorle_forall(nullptr, zt::var("a"), Zorle_NOT(zt::var("a"))); },
     "ERROR (zorle_forall): Bad vars\n"},
    {"relprod_bad_g", [] { (void)zorle_relprod(nullptr, zt::var("c"), obsolete(), zorle_termTrue); },
     "ERROR (zorle_relprod): Bad g\n"},
    {"cube_bad_variable",
     [] {
         // Only variable 1 exists when zorle_cube runs, so the first entry passes and the message
         // has to name the second, 9.
         const Zorle_Variable v[] = {1, 9};
         (void)zt::var("a");
         (void)zorle_cube(v, 2);
     },
     "ERROR (zorle_cube): Bad v = 9\n"},
    {"restrict_null_f", [] { (void)zorle_restrict(nullptr, zorle_termNull, 1, 1); },
     "ERROR (zorle_restrict): f = NULL!\n"},
    {"restrict_bad_variable", [] { (void)zorle_restrict(nullptr, zt::var("a"), 9, 1); },
     "ERROR (zorle_restrict): Bad v = 9\n"},
    {"restrict_cube_not_a_cube",
     [] {
         // The cube argument has two paths to true, a b and a !b c, so it is no single product
         // although it begins with the literal a.
         const Zorle_Edge a = zt::var("a");
         (void)zorle_restrict_cube(nullptr, a, zt::AND(a, zt::OR(zt::var("b"), zt::var("c"))));
     },
     "ERROR (zorle_restrict_cube): Bad cube\n"},
    {"restrict_cube_false", [] { (void)zorle_restrict_cube(nullptr, zt::var("a"), zorle_termFalse); },
     "ERROR (zorle_restrict_cube): Bad cube\n"},
    {"compose_bad_g_where_f_lacks_v",
     [] {
         // f is a alone and variable 2 is b, so the result would not depend on g. The stale g must
         // be refused all the same.
         const Zorle_Edge a = zt::var("a");
         (void)zt::var("b");
         (void)zorle_compose(nullptr, a, 2, obsolete());
     },
     "ERROR (zorle_compose): Bad g\n"},
    {"compose_vector_bad_g",
     [] {
         const Zorle_Edge a = zt::var("a");
         const Zorle_Variable v[] = {1};
         // The stale function goes into the substitution first, yet the error expected carries the
         // name of zorle_compose_vector, where the substitution is used.
         const Zorle_Edge g[] = {obsolete()};
         (void)zorle_compose_vector(nullptr, a, zorle_substitution_new(v, g, 1));
     },
     "ERROR (zorle_compose_vector): Bad g\n"},
    {"order_set_too_short",
     [] {
         const Zorle_Variable order[] = {1, 2};
         // The comma operator runs left to right, so a, b and c become variables 1, 2 and 3.
         zt::var("a"), zt::var("b"), zt::var("c");
         zorle_order_set(order, 2, nullptr, 0, nullptr);
     },
     "ERROR (zorle_order_set): Bad order: 2 variables for a package of 3\n"},
    {"order_set_twice",
     [] {
         // The length matches the three variables and each entry is in range, which leaves the
         // repeated 2 (and so the absent 3) as the only fault.
         const Zorle_Variable order[] = {1, 2, 2};
         zt::var("a"), zt::var("b"), zt::var("c");
         zorle_order_set(order, 3, nullptr, 0, nullptr);
     },
     "ERROR (zorle_order_set): Bad order: variable 2 twice\n"},
    {"order_set_out_of_range",
     [] {
         // Variable numbers start at 1, and 0 marks the terminal node. The valid 3 ahead of it
         // must not trigger the error.
         const Zorle_Variable order[] = {3, 0, 1};
         zt::var("a"), zt::var("b"), zt::var("c");
         zorle_order_set(order, 3, nullptr, 0, nullptr);
     },
     "ERROR (zorle_order_set): Bad v = 0\n"},
    {"sift_bad_root",
     [] {
         const Zorle_Edge f = obsolete();
         (void)zorle_sift(&f, 1, nullptr);
     },
     "ERROR (zorle_sift): Bad root\n"},
    {"reorder_bad_method", [] { (void)zt_reorder_with_value(99); }, "ERROR (zorle_reorder): Bad method = 99\n"},
    {"reorder_automatic_bad_method", [] { zt_reorder_automatic_with_value(-1); },
     "ERROR (zorle_reorder_automatic): Bad method = -1\n"},
    {"reorder_exact_bad_root",
     [] {
         const Zorle_Edge f = obsolete();
         (void)zorle_reorder(ZORLE_REORDER_EXACT, &f, 1, nullptr);
     },
     "ERROR (zorle_reorder): Bad root\n"},
    // A selection in place, fortified or fresh, refused at every entry
    // that reorders; the selected function is no root, so the roots'
    // checks cannot see it.
    {"sift_selection_in_place",
     [] {
         const Zorle_Edge f = zt::AND(zt::var("a"), zt::var("b"));
         // This is the fortified variant; the two cases after it select a function that is merely
         // fresh.
         Zorle_Fortify(f);
         Zorle_NodeSelect(f);
         (void)zorle_sift(nullptr, 0, nullptr);
     },
     "ERROR (zorle_sift): Bad state: a selection is in place\n"},
    {"order_set_selection_in_place",
     [] {
         const Zorle_Edge f = zt::XOR(zt::var("a"), zt::var("b"));
         Zorle_NodeSelect(f);
         // A proper permutation of the two variables, so the selection is the only ground for
         // refusal.
         const Zorle_Variable order[] = {2, 1};
         zorle_order_set(order, 2, nullptr, 0, nullptr);
     },
     "ERROR (zorle_order_set): Bad state: a selection is in place\n"},
    {"checkpoint_selection_in_place",
     [] {
         const Zorle_Edge f = zt::OR(zt::var("a"), zt::var("b"));
         // Comes before the selection, so that the refusal is the checkpoint's and not this
         // call's.
         zorle_reorder_automatic(1, nullptr);
         Zorle_NodeSelect(f);
         (void)zorle_reorder_checkpoint(nullptr, 0);
     },
     "ERROR (zorle_reorder_checkpoint): Bad state: a selection is in place\n"},
    {"group_not_adjacent",
     [] {
         zt::var("a"), zt::var("b"), zt::var("c");
         // Variable 2 lies between these two in the order of creation, so they are not neighbours.
         const Zorle_Variable group[] = {1, 3};
         zorle_reorder_group(group, 2);
     },
     "ERROR (zorle_reorder_group): Bad group: the variables are not at adjacent levels, each once\n"},
    {"order_set_splits_a_group",
     [] {
         zt::var("a"), zt::var("b"), zt::var("c");
         const Zorle_Variable group[] = {1, 2};
         zorle_reorder_group(group, 2);
         // Each variable appears once, but 3 lands between 1 and 2, the members of the group just
         // made.
         const Zorle_Variable order[] = {1, 3, 2};
         zorle_order_set(order, 3, nullptr, 0, nullptr);
     },
     "ERROR (zorle_order_set): Bad order: the group of variable 2 is split\n"},
    {"variable_at_bad_level",
     [] {
         (void)zt::var("a");
         (void)zorle_variable_at(1);
     },
     "ERROR (zorle_variable_at): Bad level = 1\n"},
    // A walk that calls back keeps its nodes and levels: no reordering
    // inside it.
    {"sift_inside_cube_walk",
     [] {
         // The conjunction has one path to true, so the walk does reach the visitor; a constant
         // false would give it no cube to report.
         const Zorle_Edge f = zt::AND(zt::var("a"), zt::var("b"));
         (void)zorle_for_each_cube(
             f, 2,
             [](const signed char *, int32_t, void *) { return static_cast<int>(zorle_sift(nullptr, 0, nullptr)); },
             nullptr);
     },
     "ERROR (zorle_sift): Bad call while zorle_for_each_cube walks the graph\n"},
    {"order_set_inside_save_to_a_stream",
     [] {
         const Zorle_Edge f = zt::AND(zt::var("a"), zt::var("b"));
         const auto write = [](void *, const char *, size_t size) {
             const Zorle_Variable order[] = {2, 1};
             zorle_order_set(order, 2, nullptr, 0, nullptr);
             // Claims the whole piece as written, as a stream's write function must; it is reached
             // only if zorle_order_set returns.
             return static_cast<ssize_t>(size);
         };
         FILE *out = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, write, nullptr, nullptr});
         // Without a buffer, the write function runs while zorle_save is still walking. Buffered
         // text could wait for a flush after the walk, when the reordering would no longer fall
         // inside it.
         std::setvbuf(out, nullptr, _IONBF, 0);
         (void)zorle_save(out, &f, nullptr, 1);
     },
     "ERROR (zorle_order_set): Bad call while zorle_save walks the graph\n"},
};

// TestWithParam would bring in a second ::testing::Test beside the one from zt::Package, so only
// the parameter interface is added.
class ToolArguments : public zt::Package, public ::testing::WithParamInterface<Case> {};

TEST_P(ToolArguments, EndTheProcess) { zt::expectFatal(GetParam().body, Stream::out, GetParam().message, Pause::yes); }

// The row's name becomes the end of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, ToolArguments, ::testing::ValuesIn(cases),
                         [](const auto &test) { return std::string(test.param.name); });

} // namespace
