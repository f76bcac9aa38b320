// sift_scale.cpp -- one sifting of a package with many variables: its time,
// its swaps, the table before and after, and the peak resident memory
// before and after it.
//
//   zorle-bench-sift pairs N   the or of 8 products x_i y_i over N variables,
//                              the 16 spread through the order, x_i and y_i
//                              far apart; every other variable unused
//   zorle-bench-sift parity N  x_1 xor ... xor x_N
//   zorle-bench-sift model N   a transition relation over N variables built
//                              with automatic sifting (threshold 4004):
//                              the and over i < N/2 of y_i = x_i xor
//                              (x_{i-1} and x_{i+1}) (x_{-1} and x_{N/2}
//                              false), conjunct by conjunct from i = N/2 - 1
//                              down,
//                              in the order x_0 y_0 x_1 y_1 ...; reports
//                              the build's time beside the siftings'
//
// Options: --max-variables N, --max-swaps N, --max-seconds S override the
// defaults of zorle_reorder_defaults; --unbounded sets all three to 0.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zorle.h"
#include "zorle_tools.h"

namespace {

using Clock = std::chrono::steady_clock;

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: zorle-bench-sift pairs|parity|model N [--max-variables N] [--max-swaps N] "
                         "[--max-seconds S] [--unbounded]\n");
    std::exit(2);
}

double numberOr(const char *text) {
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= 0)) usage();
    return v;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) usage();
    const std::string kind = argv[1];
    const double count = numberOr(argv[2]);
    if ((kind != "pairs" && kind != "parity" && kind != "model") || count < 16 || count > 1e7) usage();
    const int32_t n = static_cast<int32_t>(count);
    zorle_reorder_options options;
    zorle_reorder_defaults(&options);
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--unbounded") {
            options.max_variables = 0;
            options.max_swaps = 0;
            options.max_seconds = 0;
        } else if (i + 1 < argc && a == "--max-variables") {
            options.max_variables = static_cast<int32_t>(numberOr(argv[++i]));
        } else if (i + 1 < argc && a == "--max-swaps") {
            options.max_swaps = static_cast<int64_t>(numberOr(argv[++i]));
        } else if (i + 1 < argc && a == "--max-seconds") {
            options.max_seconds = numberOr(argv[++i]);
        } else {
            usage();
        }
    }

    Zorle_Init();
    if (kind == "model") {
        const int32_t m = n / 2;
        std::vector<Zorle_Edge> x, y;
        for (int32_t i = 0; i < m; ++i) {
            x.push_back(Zorle_FoaTerminal(("x" + std::to_string(i)).c_str()));
            y.push_back(Zorle_FoaTerminal(("y" + std::to_string(i)).c_str()));
        }
        zorle_reorder_automatic(4004, &options);
        const auto start = Clock::now();
        // Each relation so far is fortified: the next one holds it below
        // its new top nodes.
        Zorle_Edge t = zorle_termTrue;
        // From the bottom of the order up, so that each conjunct meets the
        // top of the relation only.
        for (int32_t i = m; i-- > 0;) {
            const Zorle_Edge left = i > 0 ? x[static_cast<size_t>(i - 1)] : zorle_termFalse;
            const Zorle_Edge right = i + 1 < m ? x[static_cast<size_t>(i + 1)] : zorle_termFalse;
            const Zorle_Edge next = Zorle_ITE(x[static_cast<size_t>(i)],
                                              Zorle_NOT(Zorle_ITE(left, right, zorle_termFalse)),
                                              Zorle_ITE(left, right, zorle_termFalse));
            const Zorle_Edge conjunct = Zorle_ITE(y[static_cast<size_t>(i)], next, Zorle_NOT(next));
            t = Zorle_ITE(t, conjunct, zorle_termFalse);
            Zorle_Fortify(t);
            Zorle_IncCounter();
            zorle_reorder_checkpoint(&t, 1);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        zorle_reorder_stats stats;
        zorle_reorder_statistics(&stats);
        std::printf("model %d: built in %.3f s, of which %lld siftings %.3f s (%lld swaps); relation %d nodes, "
                    "peak %.1f MiB\n",
                    2 * m, seconds, static_cast<long long>(stats.reorderings), stats.seconds,
                    static_cast<long long>(stats.swaps), Zorle_NodeNumber(t), double(peakKiB()) / 1024.0);
        Zorle_Exit();
        return 0;
    }
    std::vector<Zorle_Edge> vars;
    for (int32_t i = 0; i < n; ++i) vars.push_back(Zorle_FoaTerminal(("v" + std::to_string(i)).c_str()));
    Zorle_Edge f = zorle_termFalse;
    if (kind == "pairs") {
        const int32_t step = n / 16;
        for (int32_t i = 0; i < 8; ++i) {
            const Zorle_Edge x = vars[static_cast<size_t>(i * step)], y = vars[static_cast<size_t>((8 + i) * step)];
            f = Zorle_ITE(f, zorle_termTrue, Zorle_ITE(x, y, zorle_termFalse));
        }
    } else {
        // From the bottom up, one node per variable at each step.
        for (size_t i = vars.size(); i-- > 0;) f = Zorle_ITE(vars[i], Zorle_NOT(f), f);
    }
    Zorle_Fortify(f);
    Zorle_IncCounter();
    Zorle_Garbage();
    const int32_t before = Zorle_NodeNumber(f);
    const long peakBefore = peakKiB();
    const auto start = Clock::now();
    const int64_t live = zorle_sift(&f, 1, &options);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    std::printf("%s %d: %.3f s, %lld swaps, f %d -> %d nodes, table %lld nodes, peak %.1f MiB before, %.1f MiB after\n",
                kind.c_str(), n, seconds, static_cast<long long>(stats.swaps), before, Zorle_NodeNumber(f),
                static_cast<long long>(live), double(peakBefore) / 1024.0, double(peakKiB()) / 1024.0);
    Zorle_Exit();
    return 0;
}
