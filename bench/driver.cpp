// driver.cpp -- one measured run of one workload on one back end, in a
// process of its own; compare.py runs it many times and compares.
//
//   zorle-bench-{zorle,cxx,buddy} queens N | quantify N | exists N | reach W | circuit FILE | satcount FILE
//       [--nodes S] [--cache S] [--quant-cache S] [--max-increase S] [--cache-ratio S]
//
// Prints one line of JSON on standard output: the back end and its sizes,
// the build time (and the quantification time), measured inside the process
// from after the package's start-up, the node counts, the satisfying-
// assignment counts and the peak resident memory (VmHWM, and ru_maxrss).  A wrong N-queens
// solution count, or a reach W that does not find all 2^W states, ends the
// run with status 3.
//
//   quantify N   the last two rows of an N-queens board, one variable at a time
//   exists N     the same variables as one set, in one pass (timed alone)
//   reach W      the reachable states of a W-bit register (reachable() in
//                workloads.hpp): relational products and renamings
//   satcount F   every signal of circuit F counted (the counting timed alone)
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

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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
                 "usage: %s queens N | quantify N | exists N | reach W | circuit FILE | satcount FILE\n"
                 "       [--nodes S] [--cache S] [--quant-cache S] [--max-increase S] [--cache-ratio S]\n",
                 program);
    std::exit(2);
}

struct Report {
    double initSeconds = 0, buildSeconds = 0, quantifySeconds = -1;
    int64_t resultNodes = 0;
    std::vector<Count> counts;
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) usage(argv[0]);
    const std::string workload = argv[1];
    const std::string parameter = argv[2];
    Sizes sizes;
    for (int i = 3; i < argc; ++i) {
        const auto value = [&]() -> int64_t {
            if (i + 1 >= argc) usage(argv[0]);
            return std::strtoll(argv[++i], nullptr, 10);
        };
        if (std::strcmp(argv[i], "--nodes") == 0) sizes.nodes = value();
        else if (std::strcmp(argv[i], "--cache") == 0) sizes.cache = value();
        else if (std::strcmp(argv[i], "--quant-cache") == 0) sizes.quantCache = value();
        else if (std::strcmp(argv[i], "--max-increase") == 0) sizes.maxIncrease = value();
        else if (std::strcmp(argv[i], "--cache-ratio") == 0) sizes.cacheRatio = value();
        else usage(argv[0]);
    }

    zorle_circuit *circuit = nullptr;
    int n = 0;
    if (workload == "queens" || workload == "quantify" || workload == "exists") {
        n = std::atoi(parameter.c_str());
        if (n < 1 || n > 14 || (workload != "queens" && n < 2)) usage(argv[0]);
    } else if (workload == "reach") {
        n = std::atoi(parameter.c_str());
        if (n < 2 || n > 30) usage(argv[0]);
    } else if (workload == "circuit" || workload == "satcount") {
        zorle_circuit_error error;
        circuit = zorle_circuit_read(parameter.c_str(), &error);
        if (circuit == nullptr) {
            std::fprintf(stderr, "%s\n", error.message);
            return 2;
        }
    } else {
        usage(argv[0]);
    }

    Report r;
    const Clock::time_point startUp = Clock::now();
    Backend b(sizes);
    r.initSeconds = secondsSince(startUp);

    if (circuit != nullptr) {
        Clock::time_point start = Clock::now();
        const std::vector<Backend::Fn> signals = b.circuit(*circuit);
        r.buildSeconds = secondsSince(start);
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
            std::fprintf(stderr, "%s: reach %d finds %.17g assignments, not %.17g\n", b.name(), n, b.satcount(f),
                         all);
            return 3;
        }
        r.resultNodes = b.nodes(f);
        r.counts.push_back(b.count(f));
    } else {
        Clock::time_point start = Clock::now();
        Backend::Fn f = queens(b, n);
        r.buildSeconds = secondsSince(start);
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

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::string counts;
    for (const Count &c : r.counts) counts += (counts.empty() ? "" : ",") + quoted(countText(c));
    std::printf("{\"backend\": %s, \"version\": %s, \"workload\": %s, \"parameter\": %s, \"sizes\": %s, "
                "\"init_s\": %.6f, \"build_s\": %.6f, \"quantify_s\": %.6f, \"result_nodes\": %" PRId64 ", "
                "\"records\": %" PRId64 ", \"peak_nodes\": %" PRId64 ", \"peak_rss_kib\": %ld, \"ru_maxrss_kib\": %ld, \"counts\": [%s]}\n",
                quoted(b.name()).c_str(), quoted(b.version()).c_str(), quoted(workload).c_str(),
                quoted(parameter).c_str(), quoted(b.sizes()).c_str(), r.initSeconds, r.buildSeconds,
                r.quantifySeconds, r.resultNodes, b.records(), b.peakNodes(), peakResidentKiB(), usage.ru_maxrss, counts.c_str());
    zorle_circuit_free(circuit);
    return 0;
}
