// test_check.cpp -- the model checker's C++ interface (zorle_check.hpp):
// models read, the jobs run and their witnesses checked; a job refuses to
// run beside a package.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/aiger.hpp"
#include "support/check_jobs.hpp"
#include "support/check_models.hpp"
#include "zorle_check.hpp"
#include "zorle_tools.h"

namespace {

using zt::circuitPath;
using zt::counter;

// Supplies the temporary directory and files. No package is started here, because a checking job
// runs its own and refuses to run beside another.
class CxxCheck : public zt::TempFiles {};

// ---- the C++ interface ------------------------------------------------------------------------

TEST_F(CxxCheck, TheCxxInterfaceRunsTheJobs) {
    // A file that cannot be opened gives a model that tests false and carries the error; the
    // process goes on.
    const zorle::model bad = zorle::model::read(dir_ + "/none.aag");
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.error().find("cannot open"), std::string::npos) << bad.error();

    const zorle::model m = zorle::model::read(file("count.aag", counter(3, 8, {6, 9}, false)));
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m.property_count(), 2u);
    zorle::check_options o;
    o.cluster_limit = 1;
    const zorle::reach_answer r = zorle::reach(m, o);
    // An assertion, as the answers are indexed below.
    ASSERT_TRUE(r.ran) << r.message;
    ASSERT_EQ(r.properties.size(), 2u);
    EXPECT_EQ(r.properties[0].answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(r.properties[0].depth, 6);
    // A witness has one step more than its depth: counting from 0 to 6 takes six transitions and
    // visits seven states.
    EXPECT_EQ(r.properties[0].witness.steps.size(), 7u);
    EXPECT_EQ(r.properties[1].answer, ZORLE_CHECK_UNSAFE); // 9 is 1 in three bits
    EXPECT_EQ(r.properties[1].depth, 1);
    EXPECT_EQ(zorle::check_witness(m, 0, r.properties[0].witness), "");
    // The same trace is not accepted for the other property; an empty string means accepted, other
    // text is the reason for refusal.
    EXPECT_NE(zorle::check_witness(m, 1, r.properties[0].witness), "");
    // Three latch values fit the model, but the first step has one input and the second none.
    zorle::trace ragged{{0, 0, 0}, {{1}, {}}};
    EXPECT_EQ(zorle::check_witness(m, 0, ragged), "the steps have different numbers of inputs");
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    EXPECT_TRUE(zorle::write_witness(out, 1, r.properties[1].witness));
    // The stream must be closed before text and size are read; the buffer then belongs to the
    // caller, who frees it.
    std::fclose(out);
    // The status, the property's number, the three initial latches, one line for each of the two
    // steps, empty as the model has no inputs, and the closing dot.
    EXPECT_EQ(std::string(text, size), "1\nb1\n000\n\n\n.\n");
    std::free(text);

    // Reading within limits: a FIFO that no one writes ends at the timeout.
    const std::string fifo = dir_ + "/fifo";
    // Opening a FIFO for reading normally blocks until a writer comes, so only the limit can end
    // this read.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    zorle::check_options limits;
    limits.timeout = 0.2;
    const zorle::model waited = zorle::model::read(fifo, limits);
    EXPECT_FALSE(waited);
    EXPECT_TRUE(waited.stopped());
    EXPECT_EQ(waited.error(), fifo + ": time limit while reading");
    // stopped() tells a read ended by a limit from one that failed, as the missing file did.
    EXPECT_FALSE(bad.stopped());

    const zorle::model c = zorle::model::read(circuitPath("c17"));
    // A circuit compared with itself must be equivalent, which is reported as safe.
    const zorle::equiv_answer e = zorle::equivalent(c, c);
    ASSERT_TRUE(e.ran) << e.message;
    EXPECT_EQ(e.answer, ZORLE_CHECK_SAFE);
}

// The package lives only in the death test's child process, so it cannot disturb other tests. An
// empty model is enough, as the refusal concerns the package.
TEST(CxxCheckDeathTest, AJobRefusesToRunBesideAPackage) {
    EXPECT_EXIT(
        {
            zorle::package pkg;
            (void)zorle::reach(zorle::model());
        },
        ::testing::ExitedWithCode(1),
        "zorle::reach: a zorle::package is alive; a checking job runs a package of its own");
}

} // namespace
