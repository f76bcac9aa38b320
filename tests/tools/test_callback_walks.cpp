// The walks that call back into the caller -- the cube walk, and drawing
// and saving into a stream of the caller's -- while the callback computes
// with automatic sifting from a tiny table, and while a C client's visitor
// opens generations, collects and offers safe points.  Each walk must report
// the function it was given (its own paths, its own text), keep the order
// for its whole length, and leave a sound store.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/invariants.hpp"
#include "support/package.hpp"
#include "zorle_tools.hpp"

namespace {

using zorle::bdd;
using Cube = std::vector<signed char>;

constexpr int kVars = 16;

// A reproducible stream of small numbers (SplitMix64).
class Numbers {
public:
    explicit Numbers(uint64_t seed) : state_(seed) {}
    int below(int n) {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<int>((z ^ (z >> 31)) % static_cast<uint64_t>(n));
    }

private:
    uint64_t state_;
};

// f = x0 x3 | x1 x4 | x2 x5, on variables 1 .. 6 (x_i is variable i + 1).
bool valueOfF(uint32_t bits) {
    const auto x = [bits](int i) { return ((bits >> i) & 1u) != 0; };
    return (x(0) && x(3)) || (x(1) && x(4)) || (x(2) && x(5));
}

// The paths from e to true, counted on the graph.
int64_t paths(Zorle_Edge e, std::map<std::pair<const Zorle_Node *, int>, int64_t> &memo) {
    if (e.node->variable == 0) return e.mark == 0 ? 1 : 0;
    const auto key = std::make_pair(static_cast<const Zorle_Node *>(e.node), static_cast<int>(e.mark));
    if (const auto it = memo.find(key); it != memo.end()) return it->second;
    const Zorle_Edge t = Zorle_TransferMark(Zorle_GetThen(e), e.mark), l = Zorle_TransferMark(Zorle_GetElse(e), e.mark);
    return memo[key] = paths(t, memo) + paths(l, memo);
}
int64_t paths(Zorle_Edge e) {
    std::map<std::pair<const Zorle_Node *, int>, int64_t> memo;
    return paths(e, memo);
}

// The cubes are f's paths under the order at the walk (order[k], the
// variable at level k): each fixes variables of x0 .. x5 only, every point
// of those six lies in one cube where f is true and in none where it is
// false, and there are as many cubes as f has paths.
void expectPathsOfF(const std::vector<Cube> &cubes, const std::vector<zorle::variable> &order, int64_t expected) {
    ASSERT_EQ(static_cast<int64_t>(cubes.size()), expected) << "one cube per path";
    for (const Cube &c : cubes) {
        ASSERT_EQ(c.size(), static_cast<size_t>(kVars));
        for (int k = 0; k < kVars; ++k) {
            if (order[static_cast<size_t>(k)] > 6) {
                ASSERT_EQ(c[static_cast<size_t>(k)], -1) << "level " << k;
            }
        }
    }
    for (uint32_t bits = 0; bits < 64; ++bits) {
        int in = 0;
        for (const Cube &c : cubes) {
            bool inside = true;
            for (int k = 0; k < kVars; ++k) {
                const zorle::variable v = order[static_cast<size_t>(k)];
                const signed char value = c[static_cast<size_t>(k)];
                if (v <= 6 && value >= 0 && value != static_cast<signed char>((bits >> (v - 1)) & 1u)) inside = false;
            }
            in += inside ? 1 : 0;
        }
        ASSERT_EQ(in, valueOfF(bits) ? 1 : 0) << "point " << bits;
    }
}

// What a callback does meanwhile: it XORs products of three of x6 .. x15
// into a function it holds, so the table soon passes the sifting's
// threshold, and it notes whether the order has changed since the walk
// began (begin()).
class Work {
public:
    Work(zorle::package &p, const std::vector<bdd> &x, uint64_t seed) : p_(p), x_(x), numbers_(seed) {}

    void begin() { order_ = zorle::order(p_); }
    void step() {
        for (int k = 0; k < 3; ++k) {
            const std::array<int, 3> product{6 + numbers_.below(10), 6 + numbers_.below(10), 6 + numbers_.below(10)};
            products_.push_back(product);
            acc_ ^= x_[static_cast<size_t>(product[0])] & x_[static_cast<size_t>(product[1])] &
                    x_[static_cast<size_t>(product[2])];
        }
        ++calls_;
        if (!order_.empty() && zorle::order(p_) != order_) orderChanged_ = true;
    }

    // The same products again, outside any walk.
    bdd again() const {
        bdd r = bdd::zero();
        for (const auto &p : products_)
            r ^= x_[static_cast<size_t>(p[0])] & x_[static_cast<size_t>(p[1])] & x_[static_cast<size_t>(p[2])];
        return r;
    }

    const bdd &acc() const { return acc_; }
    const std::vector<zorle::variable> &order() const { return order_; }
    int calls() const { return calls_; }
    bool orderChanged() const { return orderChanged_; }

private:
    zorle::package &p_;
    const std::vector<bdd> &x_;
    Numbers numbers_;
    bdd acc_ = bdd::zero();
    std::vector<std::array<int, 3>> products_;
    std::vector<zorle::variable> order_;
    int calls_ = 0;
    bool orderChanged_ = false;
};

// A stream of the caller's that calls step() at every write, unbuffered, so
// that a drawing or a saving calls back at every piece it writes.
struct Sink {
    Work *work;
    std::string text;

    static ssize_t write(void *cookie, const char *data, size_t size) {
        auto *s = static_cast<Sink *>(cookie);
        s->text.append(data, size);
        s->work->step();
        return static_cast<ssize_t>(size);
    }
    FILE *open() {
        FILE *out = fopencookie(this, "w", cookie_io_functions_t{nullptr, &Sink::write, nullptr, nullptr});
        if (out != nullptr) std::setvbuf(out, nullptr, _IONBF, 0);
        return out;
    }
};

// What a writer puts into a plain stream.
template <class Write>
std::string textOf(Write write) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    EXPECT_TRUE(write(out));
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// The walks under test, each reporting whether what it wrote or visited is
// f's own.
enum class Walk { member_cubes, c_cubes, dot, save };

struct WalkCase {
    const char *name;
    Walk walk;
};

void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name; }

class ComputingCallback : public ::testing::TestWithParam<WalkCase> {
protected:
    void TearDown() override { zt::restoreDefaults(); }
};

TEST_P(ComputingCallback, ReportsTheWalkedFunctionWithAutomaticSifting) {
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Tiny blocks too, so that collections run inside the walk.
        zorle::options o;
        o.block_size = 17;
        zorle::package p(o);
        reorder_automatically(p, 20);
        std::vector<bdd> x;
        for (int i = 0; i < kVars; ++i) x.push_back(p.var("x" + std::to_string(i)));
        const bdd f = (x[0] & x[3]) | (x[1] & x[4]) | (x[2] & x[5]);
        Work work(p, x, seed);
        // Some work first, so that siftings have run before the walk.
        for (int i = 0; i < 4; ++i) work.step();
        zorle_reorder_stats before;
        zorle_reorder_statistics(&before);
        ASSERT_GT(before.reorderings, 0);

        work.begin();
        const int32_t collections = zorleNodeTable.garbage;
        switch (GetParam().walk) {
        case Walk::member_cubes:
        case Walk::c_cubes: {
            const int64_t expected = paths(f.edge());
            std::vector<Cube> cubes;
            auto visit = [&](std::span<const signed char> c) {
                cubes.emplace_back(c.begin(), c.end());
                work.step();
            };
            int64_t visited = 0;
            if (GetParam().walk == Walk::member_cubes) {
                visited = for_each_cube(f, kVars, visit);
            } else {
                // Through the C entry, with the lambda behind it.
                auto *target = &visit;
                visited = zorle_for_each_cube(
                    f.edge(), kVars,
                    [](const signed char *c, int32_t n, void *data) {
                        (**static_cast<decltype(target) *>(data))(
                            std::span<const signed char>(c, static_cast<size_t>(n)));
                        return 0;
                    },
                    &target);
            }
            ASSERT_EQ(visited, static_cast<int64_t>(cubes.size()));
            ASSERT_NO_FATAL_FAILURE(expectPathsOfF(cubes, work.order(), expected));
            break;
        }
        case Walk::dot:
        case Walk::save: {
            const bool dot = GetParam().walk == Walk::dot;
            const auto write = [&](FILE *out) { return dot ? zorle::write_dot(out, f) : zorle::save(out, f, "f"); };
            const std::string expected = textOf(write);
            Sink sink{&work, {}};
            FILE *out = sink.open();
            ASSERT_NE(out, nullptr);
            ASSERT_TRUE(write(out));
            std::fclose(out);
            EXPECT_EQ(sink.text, expected);
            break;
        }
        }
        ASSERT_GT(work.calls(), 4) << "the walk called back";
        EXPECT_GT(zorleNodeTable.garbage, collections) << "collections ran inside the walk";
        EXPECT_FALSE(work.orderChanged()) << "the order stays for the walk";
        zorle_reorder_stats after;
        zorle_reorder_statistics(&after);
        EXPECT_EQ(after.reorderings, before.reorderings) << "no sifting inside the walk";
        // Sifting was only put off: what the callbacks made is due now.
        EXPECT_EQ(work.again(), work.acc());
        zorle_reorder_statistics(&after);
        EXPECT_GT(after.reorderings, before.reorderings);
        zt::CheckOptions check;
        check.fortifiedFreed = after.fortified_freed;
        EXPECT_EQ(zt::checkInvariants(check), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, ComputingCallback,
                         ::testing::Values(WalkCase{"member_cubes", Walk::member_cubes},
                                           WalkCase{"c_cubes", Walk::c_cubes}, WalkCase{"dot", Walk::dot},
                                           WalkCase{"save", Walk::save}),
                         [](const auto &test) { return std::string(test.param.name); });

// A C client's visitor, with the package's calls alone: it opens a
// generation keeping only its own function, computes, collects, and (with
// automatic sifting on) offers a safe point with its function and the
// walked one as roots.  The walked function is fresh, never fortified, and
// the visitor of the first case does not refresh it.
struct CVisitor {
    explicit CVisitor(bool safe) : safePoint(safe) {}

    Zorle_Edge f = zorle_termNull;
    bool safePoint;
    std::vector<Zorle_Edge> x;
    Numbers numbers{7};
    Zorle_Edge acc = zorle_termFalse;
    std::vector<Cube> cubes;

    static int visit(const signed char *cube, int32_t n, void *data) {
        auto &w = *static_cast<CVisitor *>(data);
        w.cubes.emplace_back(cube, cube + n);
        Zorle_IncCounter();
        Zorle_Fresh(w.acc);
        if (w.safePoint) Zorle_Fresh(w.f);
        for (int k = 0; k < 3; ++k) {
            const Zorle_Edge a = w.x[static_cast<size_t>(6 + w.numbers.below(10))];
            const Zorle_Edge b = w.x[static_cast<size_t>(6 + w.numbers.below(10))];
            w.acc = zt::XOR(w.acc, zt::AND(a, b));
        }
        if (w.safePoint) {
            const Zorle_Edge roots[] = {w.acc, w.f};
            EXPECT_EQ(zorle_reorder_checkpoint(roots, 2), 0) << "no sifting inside the walk";
        }
        Zorle_Garbage();
        return 0;
    }
};

class CClientVisitor : public zt::Package, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        zorle_reorder_automatic(0, nullptr);
        zt::Package::TearDown();
    }
};

TEST_P(CClientVisitor, WalkKeepsItsFunctionAcrossGenerationsAndSafePoints) {
    restart({.block = 16, .ite = 61, .eax = 0});
    CVisitor w(GetParam());
    for (int i = 0; i < kVars; ++i) w.x.push_back(zt::var(("x" + std::to_string(i)).c_str()));
    const auto x = [&](int i) { return w.x[static_cast<size_t>(i)]; };
    w.f = zt::OR(zt::OR(zt::AND(x(0), x(3)), zt::AND(x(1), x(4))), zt::AND(x(2), x(5)));
    if (w.safePoint) zorle_reorder_automatic(20, nullptr);
    const int64_t expected = paths(w.f);
    std::vector<zorle::variable> order(kVars);
    zorle_order_get(order.data(), kVars);

    ASSERT_EQ(zorle_for_each_cube(w.f, kVars, &CVisitor::visit, &w), expected);
    ASSERT_NO_FATAL_FAILURE(expectPathsOfF(w.cubes, order, expected));
    EXPECT_GT(zorleNodeTable.garbage, 0);
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    EXPECT_EQ(stats.reorderings, 0);
    if (w.safePoint) {
        // The safe point after the walk sifts what the walk put off.
        const Zorle_Edge roots[] = {w.acc, w.f};
        EXPECT_EQ(zorle_reorder_checkpoint(roots, 2), 1);
        zorle_reorder_statistics(&stats);
    }
    zt::CheckOptions check;
    check.fortifiedFreed = stats.fortified_freed;
    EXPECT_EQ(zt::checkInvariants(check), "");
}

INSTANTIATE_TEST_SUITE_P(Walks, CClientVisitor, ::testing::Bool(),
                         [](const auto &test) { return test.param ? "SafePoints" : "NewGenerations"; });

} // namespace
