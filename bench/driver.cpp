// driver.cpp -- one measured run of one workload on one back end, in a
// process of its own; compare.py and reorder.py run it many times and
// compare.
//
//   zorle-bench-{zorle,cxx,buddy,cudd,sylvan} WORKLOAD PARAMETER [options]
//
//   queens N      the N-queens function (workloads.hpp)
//   quantify N    then the last two rows of it quantified, one variable at a time
//   exists N      the same variables as one set, in one pass (timed alone)
//   reach W       the reachable states of a W-bit register (reachable() in
//                 workloads.hpp): relational products and renamings
//   tictactoe N   N crosses on a 4x4x4 board, noughts on the other cells, a draw
//   tictactoe-crosses N
//                 N crosses on the board with no line of four crosses
//   circuit FILE  every signal of a .bench circuit
//   satcount FILE every signal of circuit FILE counted (the counting timed alone)
//
// Options: the sizes --nodes S, --cache S, --quant-cache S, --max-increase S,
// --cache-ratio S, or --defaults for the package's own; --expected-nodes N
// (the C++ interface's sizing policy, for sizes not given); --workers N (Sylvan,
// 0 for every core); for circuits --order input|dfs|weight, --reorder
// none|METHOD (automatic reordering by a name of zorle_reorder_method_name,
// which the peers map to their own methods), --reorder-threshold T (the
// first reordering's live nodes: libzorle's is 4004 unless given, the
// peers' their own) and --progress (a line per output as it is complete).
//
// Prints one line of JSON on standard output: the back end and its sizes,
// the build time (and the quantification time, and the first double count of
// a queens or tic-tac-toe result), measured inside the process
// from after the package's start-up, the node counts, the satisfying-
// assignment counts and the peak resident memory (VmHWM, and ru_maxrss).  A
// wrong N-queens solution count, a reach W that does not find all 2^W
// states, or a tictactoe-crosses count for N <= 6 that differs from the
// count by enumeration ends the run with status 3.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "workloads.hpp"
#include "zorle_tools.h"

#if defined(ZORLE_BENCH_BUDDY)
#include "backend_buddy.hpp"
using Backend = BuddyBackend;
#elif defined(ZORLE_BENCH_CUDD)
#include "backend_cudd.hpp"
using Backend = CuddBackend;
#elif defined(ZORLE_BENCH_SYLVAN)
#include "backend_sylvan.hpp"
using Backend = SylvanBackend;
#elif defined(ZORLE_BENCH_CXX)
#include "backend_cxx.hpp"
using Backend = CxxBackend;
#else
#include "backend_zorle.hpp"
using Backend = ZorleBackend;
#endif

namespace {

// The peak resident memory of this process in KiB (VmHWM).  ru_maxrss would
// also count what the process held before it was exec'ed, which for a small
// run is the parent's size.
long peakResidentKiB() {
    FILE *status = std::fopen("/proc/self/status", "r");
    long kib = -1;
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    if (status != nullptr) std::fclose(status);
    return kib;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Solutions of N-queens for N = 1 .. 14.
constexpr double kSolutions[] = {0, 1, 0, 0, 2, 10, 4, 40, 92, 352, 724, 2680, 14200, 73712, 365596};

std::string quoted(const std::string &s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string countText(const Count &c) {
    char text[64];
    if (c.exact)
        std::snprintf(text, sizeof text, "%" PRIu64, c.exactValue);
    else
        std::snprintf(text, sizeof text, "%.17g", c.value);
    return text;
}

[[noreturn]] void usage(const char *program) {
    std::fprintf(stderr,
                 "usage: %s queens N | quantify N | exists N | reach W | tictactoe N | tictactoe-crosses N\n"
                 "       | circuit FILE | satcount FILE\n"
                 "       [--nodes S] [--cache S] [--quant-cache S] [--max-increase S] [--cache-ratio S] [--defaults]\n"
                 "       [--workers N] [--expected-nodes N] [--order input|dfs|weight] [--reorder none|METHOD] "
                 "[--reorder-threshold T]\n"
                 "       [--growth] [--progress]\n",
                 program);
    std::exit(2);
}

struct Report {
    double initSeconds = 0, buildSeconds = 0, quantifySeconds = -1;
    // The first double count of a queens or tic-tac-toe result.
    double countSeconds = -1;
    int64_t resultNodes = 0, tableNodes = -1;
    std::vector<Count> counts;
};

struct ReorderFigures {
    int64_t swaps = -1;
    double steps = -1, seconds = -1;
};
template <class B>
ReorderFigures reorderFigures(const B &b) {
    ReorderFigures f;
    if constexpr (requires { b.reorderSwaps(); }) {
        f.swaps = b.reorderSwaps();
        f.steps = b.swapSteps();
        f.seconds = b.reorderSeconds();
    }
    return f;
}

bool orderMethod(const char *name, zorle_order_method &method) {
    for (const zorle_order_method m : {ZORLE_ORDER_INPUT, ZORLE_ORDER_DFS, ZORLE_ORDER_WEIGHT})
        if (std::strcmp(name, zorle_order_method_name(m)) == 0) {
            method = m;
            return true;
        }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) usage(argv[0]);
    const std::string workload = argv[1];
    const std::string parameter = argv[2];
    Sizes sizes;
    CircuitWay way;
    zorle_order_method method = ZORLE_ORDER_INPUT;
    for (int i = 3; i < argc; ++i) {
        const auto text = [&]() -> const char * {
            if (i + 1 >= argc) usage(argv[0]);
            return argv[++i];
        };
        const auto value = [&]() -> int64_t {
            const char *t = text();
            char *end = nullptr;
            const long long v = std::strtoll(t, &end, 10);
            if (end == t || *end != '\0' || v < 0) usage(argv[0]);
            return v;
        };
        if (std::strcmp(argv[i], "--nodes") == 0)
            sizes.nodes = value();
        else if (std::strcmp(argv[i], "--cache") == 0)
            sizes.cache = value();
        else if (std::strcmp(argv[i], "--quant-cache") == 0)
            sizes.quantCache = value();
        else if (std::strcmp(argv[i], "--max-increase") == 0)
            sizes.maxIncrease = value();
        else if (std::strcmp(argv[i], "--cache-ratio") == 0)
            sizes.cacheRatio = value();
        else if (std::strcmp(argv[i], "--defaults") == 0)
            sizes.defaults = true;
        else if (std::strcmp(argv[i], "--growth") == 0)
            sizes.growth = true;
        else if (std::strcmp(argv[i], "--workers") == 0)
            sizes.workers = value();
        else if (std::strcmp(argv[i], "--expected-nodes") == 0)
            sizes.expectedNodes = value();
        else if (std::strcmp(argv[i], "--order") == 0) {
            if (!orderMethod(text(), method)) usage(argv[0]);
        } else if (std::strcmp(argv[i], "--reorder") == 0) {
            const char *r = text();
            zorle_reorder_method m;
            if (zorle_reorder_method_parse(r, &m) != 0) {
                way.sift = true;
                way.method = r;
            } else if (std::strcmp(r, "none") != 0) {
                usage(argv[0]);
            }
        } else if (std::strcmp(argv[i], "--reorder-threshold") == 0) {
            const int64_t t = value();
            if (t < 1 || t > INT32_MAX) usage(argv[0]);
            way.threshold = int32_t(t);
            way.peerThreshold = true;
        } else if (std::strcmp(argv[i], "--progress") == 0)
            way.progress = true;
        else
            usage(argv[0]);
    }
    if (way.sift && !Backend::reorders) {
        std::fprintf(stderr, "%s: this package has no dynamic reordering\n", argv[0]);
        return 2;
    }

    zorle_circuit *circuit = nullptr;
    int n = 0;
    if (workload == "queens" || workload == "quantify" || workload == "exists") {
        n = std::atoi(parameter.c_str());
        if (n < 1 || n > 14 || (workload != "queens" && n < 2)) usage(argv[0]);
        sizes.variables = n * n;
    } else if (workload == "reach") {
        n = std::atoi(parameter.c_str());
        if (n < 2 || n > 30) usage(argv[0]);
        sizes.variables = 2 * n;
    } else if (workload == "tictactoe" || workload == "tictactoe-crosses") {
        n = std::atoi(parameter.c_str());
        if (n < 0 || n > kTicTacToeCells || parameter.find_first_not_of("0123456789") != std::string::npos)
            usage(argv[0]);
        sizes.variables = kTicTacToeCells;
    } else if (workload == "circuit" || workload == "satcount") {
        zorle_circuit_error error;
        circuit = zorle_circuit_read(parameter.c_str(), &error);
        if (circuit == nullptr) {
            std::fprintf(stderr, "%s\n", error.message);
            return 2;
        }
        sizes.variables = circuit->ninputs;
        way.order.resize(size_t(circuit->ninputs));
        zorle_circuit_order(circuit, method, way.order.data());
    } else {
        usage(argv[0]);
    }

    Report r;
    const Clock::time_point startUp = Clock::now();
    Backend b(sizes);
    r.initSeconds = secondsSince(startUp);

    if (circuit != nullptr) {
        Clock::time_point start = Clock::now();
        const std::vector<Backend::Fn> signals = b.circuit(*circuit, way);
        r.buildSeconds = secondsSince(start);
        r.tableNodes = b.tableNodes();
        if (workload == "satcount") {
            start = Clock::now();
            double sum = 0;
            for (const Backend::Fn &f : signals) sum += b.satcount(f);
            r.quantifySeconds = secondsSince(start);
            if (!(sum >= 0)) return 3;
        }
        for (int32_t o = 0; o < circuit->noutputs; ++o) {
            const Backend::Fn &f = signals[size_t(circuit->outputs[o])];
            r.resultNodes += b.nodes(f);
            r.counts.push_back(b.count(f));
        }
    } else if (workload == "reach") {
        const Clock::time_point start = Clock::now();
        int steps = 0;
        const Backend::Fn f = reachable(b, n, steps);
        r.buildSeconds = secondsSince(start);
        const double all = std::ldexp(1.0, 2 * n); // every state, next bits free
        if (b.satcount(f) != all) {
            std::fprintf(stderr, "%s: reach %d finds %.17g assignments, not %.17g\n", b.name(), n, b.satcount(f), all);
            return 3;
        }
        r.resultNodes = b.nodes(f);
        r.counts.push_back(b.count(f));
    } else if (workload == "tictactoe" || workload == "tictactoe-crosses") {
        const bool crossesOnly = workload == "tictactoe-crosses";
        const Clock::time_point start = Clock::now();
        const Backend::Fn f = ticTacToe(b, n, crossesOnly);
        r.buildSeconds = secondsSince(start);
        const Clock::time_point counting = Clock::now();
        b.satcount(f);
        r.countSeconds = secondsSince(counting);
        r.resultNodes = b.nodes(f);
        r.counts.push_back(b.count(f));
        if (ticTacToeLines().size() != 76) {
            std::fprintf(stderr, "%s: the board has %zu lines, not 76\n", b.name(), ticTacToeLines().size());
            return 3;
        }
        if (crossesOnly && n <= 6) {
            const uint64_t placements = ticTacToeByEnumeration(n);
            if (r.counts.back().value != double(placements)) {
                std::fprintf(stderr, "%s: tic-tac-toe %d has %.17g placements, not %" PRIu64 "\n", b.name(), n,
                             r.counts.back().value, placements);
                return 3;
            }
        }
    } else {
        Clock::time_point start = Clock::now();
        Backend::Fn f = queens(b, n);
        r.buildSeconds = secondsSince(start);
        start = Clock::now();
        b.satcount(f);
        r.countSeconds = secondsSince(start);
        const Count solutions = b.count(f);
        if (solutions.value != kSolutions[n]) {
            std::fprintf(stderr, "%s: %d-queens has %.17g solutions, not %.0f\n", b.name(), n, solutions.value,
                         kSolutions[n]);
            return 3;
        }
        if (workload == "quantify") {
            start = Clock::now();
            f = quantifyLastRows(b, f, n);
            r.quantifySeconds = secondsSince(start);
        } else if (workload == "exists") {
            start = Clock::now();
            f = quantifySetLastRows(b, f, n);
            r.quantifySeconds = secondsSince(start);
        }
        r.resultNodes = b.nodes(f);
        r.counts.push_back(b.count(f));
    }

    // Reordering's figures where the package has them: swaps of adjacent
    // levels, the nodes they moved (libzorle: rewritten; CUDD: its swap
    // steps), and the time.
    const ReorderFigures reordering = reorderFigures(b);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::string counts;
    for (const Count &c : r.counts) counts += (counts.empty() ? "" : ",") + quoted(countText(c));
    std::printf(
        "{\"backend\": %s, \"version\": %s, \"workload\": %s, \"parameter\": %s, \"sizes\": %s, "
        "\"init_s\": %.6f, \"build_s\": %.6f, \"quantify_s\": %.6f, \"count_s\": %.6f, \"result_nodes\": %" PRId64 ", "
        "\"records\": %" PRId64 ", \"peak_nodes\": %" PRId64 ", \"table_nodes\": %" PRId64 ", "
        "\"reorderings\": %" PRId64 ", \"reorder_swaps\": %" PRId64 ", \"swap_steps\": %.0f, "
        "\"reorder_s\": %.6f, \"order\": %s, \"reorder\": %s, "
        "\"peak_rss_kib\": %ld, \"ru_maxrss_kib\": %ld, \"grown\": %s, \"floor_mib\": %.1f, "
        "\"counts\": [%s]}\n",
        quoted(b.name()).c_str(), quoted(b.version()).c_str(), quoted(workload).c_str(), quoted(parameter).c_str(),
        quoted(b.sizes()).c_str(), r.initSeconds, r.buildSeconds, r.quantifySeconds, r.countSeconds, r.resultNodes,
        b.records(), b.peakNodes(), r.tableNodes, b.reorderings(), reordering.swaps, reordering.steps,
        reordering.seconds, quoted(zorle_order_method_name(method)).c_str(),
        quoted(way.sift ? way.method : "none").c_str(), peakResidentKiB(), usage.ru_maxrss, quoted(b.grown()).c_str(),
        b.floorMiB(), counts.c_str());
    zorle_circuit_free(circuit);
    return 0;
}
