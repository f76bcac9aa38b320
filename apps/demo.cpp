// demo.cpp -- what libzorle does for a circuit: reads a combinational netlist
// in the .bench format, builds the BDD of every signal, and prints for each
// output its node count and its number of satisfying input assignments,
// then the table statistics.  --queens N solves N-queens instead.
//
//   zorle-demo [FILE.bench] [--order input|dfs|weight] [--reorder none|METHOD]
//              [--queens N] [--memory MIB] [--block-size S] [--cache-size S]
//              [--workers N]
//
// Without a file it reads the c432 circuit: the one installed with the
// program (DATADIR/zorle/circuits), or the one in the sources' data/circuits.
// --order creates the inputs' variables in a static order made from the
// circuit's structure; --reorder METHOD turns on automatic reordering with
// a method of zorle_reorder_method_name (sift, symmetric, group, window2 ..
// window4, their -converge forms, exact).  The tables grow with the work,
// within --memory MiB (default: three quarters of the machine's memory);
// --block-size and --cache-size are where they start.  The operations run
// on --workers N workers, the program's own thread among them (default 0:
// one per core; 1 runs them on that thread alone).  The arguments are read
// strictly: a number is whole and decimal and within its
// range, and a file, an option or a value given twice is refused, with a
// message and status 2.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "board.h"
#include "queens_function.hpp"
#include "zorle_tools.hpp"

namespace {

using zorle::bdd;

// The circuit read when no file is named: the installed copy beside the
// program when there is one, else the sources' copy.
std::string defaultCircuit() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed = program.parent_path() / ZORLE_DEMO_INSTALLED_CIRCUIT;
        if (std::filesystem::is_regular_file(installed, error)) return installed.lexically_normal().string();
    }
    return ZORLE_DEMO_CIRCUIT;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The exact count of f over the first nvars variables.
std::string count(const bdd &f, int32_t nvars) {
    const auto exact = zorle::sat_count_exact(f, nvars);
    return exact ? exact->get_str() : "?";
}

// The distinct nodes of the functions' graphs, the constant included.
size_t sharedNodes(const std::vector<Zorle_Edge> &functions) {
    std::unordered_set<const Zorle_Node *> seen;
    std::vector<const Zorle_Node *> stack;
    for (const Zorle_Edge f : functions) stack.push_back(f.node);
    while (!stack.empty()) {
        const Zorle_Node *n = stack.back();
        stack.pop_back();
        if (n == nullptr || !seen.insert(n).second) continue;
        stack.push_back(n->elseEdge.node);
        stack.push_back(n->thenEdge.node);
    }
    return seen.size();
}

int runCircuit(zorle::package &pkg, const char *path, zorle_order_method method, const char *reordering) {
    const bool sifting = reordering != nullptr;
    zorle_circuit_error error;
    const std::unique_ptr<zorle_circuit, void (*)(zorle_circuit *)> c(zorle_circuit_read(path, &error),
                                                                      zorle_circuit_free);
    if (!c) {
        std::fprintf(stderr, "zorle-demo: %s\n", error.message);
        return 1;
    }
    std::printf("%s: %d inputs, %d gates, %d outputs\n", path, c->ninputs, c->ngates, c->noutputs);

    // The inputs' variables in the chosen order; the builder then finds
    // them by name.  It fortifies the function of every signal as it goes.
    std::vector<int32_t> order(static_cast<size_t>(c->ninputs));
    zorle_circuit_order(c.get(), method, order.data());
    for (const int32_t input : order) (void)pkg.var(c->names[input]);
    const auto start = std::chrono::steady_clock::now();
    std::vector<Zorle_Edge> signals(static_cast<size_t>(c->ninputs + c->ngates));
    zorle_circuit_build(c.get(), signals.data());
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    std::printf("BDDs of all %d signals built in %.3f s (order %s, reordering %s", c->ninputs + c->ngates,
                secondsSince(start), zorle_order_method_name(method), sifting ? reordering : "none");
    if (sifting) std::printf(": %lld reorderings, %.3f s", static_cast<long long>(stats.reorderings), stats.seconds);
    std::printf(")\n\n");

    int width = 6;
    for (int32_t o = 0; o < c->noutputs; ++o)
        width = std::max(width, static_cast<int>(std::strlen(c->names[c->outputs[o]])));
    std::printf("%-*s  %10s  %22s\n", width, "output", "BDD nodes", "satisfying assignments");
    std::vector<Zorle_Edge> outputs;
    for (int32_t o = 0; o < c->noutputs; ++o) {
        const bdd f(signals[static_cast<size_t>(c->outputs[o])]);
        outputs.push_back(f.edge());
        std::printf("%-*s  %10d  %22s\n", width, c->names[c->outputs[o]], f.node_count(), count(f, c->ninputs).c_str());
    }
    std::printf("(counts over the 2^%d assignments of the inputs)\n", c->ninputs);
    std::printf("shared nodes of the outputs: %zu; nodes in the table: %d\n", sharedNodes(outputs), pkg.nodes());
    std::printf("order:");
    for (const zorle::variable v : zorle::order(pkg)) std::printf(" %s", Zorle_GetIthVariableName(v));
    std::printf("\n");
    return 0;
}

int runQueens(zorle::package &pkg, int n) {
    const auto start = std::chrono::steady_clock::now();
    const bdd board = queens_function(pkg, n);
    std::printf("%d-queens: %d variables, built in %.3f s\n", n, n * n, secondsSince(start));
    std::printf("solutions: %s\n", count(board, n * n).c_str());
    std::printf("BDD nodes of the result: %d\n", board.node_count());
    return 0;
}

// The command line, checked.
struct Arguments {
    const char *path = nullptr;
    std::optional<int32_t> queens, blockSize, cacheSize, memory, workers;
    std::optional<zorle_order_method> order;
    std::optional<const char *> reordering; // a method's name, or nullptr for none
};

// Writes the usage line to out.
void usage(std::FILE *out, const char *program) {
    std::fprintf(out,
                 "usage: %s [FILE.bench] [--order input|dfs|weight] [--reorder none|METHOD] [--queens N] "
                 "[--memory MIB] [--block-size S] [--cache-size S] [--workers N]\n",
                 program);
}

// Writes the complaint and the usage line; the result is the status.
int refuse(const char *program, const std::string &complaint) {
    std::fprintf(stderr, "%s: %s\n", program, complaint.c_str());
    usage(stderr, program);
    return 2;
}

// text as a whole decimal number in [low, high]: digits only, no sign, no
// space, no overflow.
std::optional<int32_t> wholeNumber(const char *text, int32_t low, int32_t high) {
    if (*text == '\0') return std::nullopt;
    int64_t value = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (std::isdigit(static_cast<unsigned char>(*p)) == 0) return std::nullopt;
        value = 10 * value + (*p - '0');
        if (value > high) return std::nullopt;
    }
    if (value < low) return std::nullopt;
    return static_cast<int32_t>(value);
}

// Reads argv into args; 0, -1 after --help, or the status to end with.
int parse(int argc, char **argv, Arguments &args) {
    struct Option {
        const char *name;
        std::optional<int32_t> *value;
        int32_t low, high;
    };
    // The package's own lower limits; the ITE table must have an entry.
    const Option options[] = {{"--queens", &args.queens, 1, 16},
                              {"--memory", &args.memory, 1, INT32_MAX},
                              {"--block-size", &args.blockSize, 2, INT32_MAX},
                              {"--cache-size", &args.cacheSize, 1, INT32_MAX},
                              {"--workers", &args.workers, 0, 4096}};
    const auto word = [&](const char *arg, const char *text) -> int {
        if (std::strcmp(arg, "--order") == 0) {
            if (args.order) return refuse(argv[0], "--order is given twice");
            for (const zorle_order_method m : {ZORLE_ORDER_INPUT, ZORLE_ORDER_DFS, ZORLE_ORDER_WEIGHT})
                if (std::strcmp(text, zorle_order_method_name(m)) == 0) args.order = m;
            if (!args.order)
                return refuse(argv[0], "--order takes input, dfs or weight, not \"" + std::string(text) + "\"");
            return 0;
        }
        if (args.reordering) return refuse(argv[0], "--reorder is given twice");
        zorle_reorder_method m;
        if (std::strcmp(text, "none") == 0) {
            args.reordering = nullptr;
        } else if (zorle_reorder_method_parse(text, &m) != 0) {
            args.reordering = zorle_reorder_method_name(m);
        } else {
            std::string names = "none";
            for (int i = 0; i < ZORLE_REORDER_METHODS; ++i)
                names += std::string(", ") + zorle_reorder_method_name(static_cast<zorle_reorder_method>(i));
            return refuse(argv[0], "--reorder takes " + names + ", not \"" + std::string(text) + "\"");
        }
        return 0;
    };
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            usage(stdout, argv[0]);
            return -1;
        }
        if (std::strcmp(arg, "--order") == 0 || std::strcmp(arg, "--reorder") == 0) {
            if (i + 1 == argc) return refuse(argv[0], std::string(arg) + " needs a value");
            if (const int status = word(arg, argv[++i]); status != 0) return status;
            continue;
        }
        if (arg[0] != '-') {
            if (args.path != nullptr)
                return refuse(argv[0],
                              "one circuit file at most: \"" + std::string(arg) + "\" follows \"" + args.path + "\"");
            args.path = arg;
            continue;
        }
        const Option *o = std::find_if(std::begin(options), std::end(options),
                                       [&](const Option &c) { return std::strcmp(c.name, arg) == 0; });
        if (o == std::end(options)) return refuse(argv[0], "unknown option \"" + std::string(arg) + "\"");
        if (i + 1 == argc) return refuse(argv[0], std::string(arg) + " needs a value");
        if (o->value->has_value()) return refuse(argv[0], std::string(arg) + " is given twice");
        const char *text = argv[++i];
        *o->value = wholeNumber(text, o->low, o->high);
        if (!o->value->has_value())
            return refuse(argv[0], std::string(arg) + " takes a whole number from " + std::to_string(o->low) + " to " +
                                       std::to_string(o->high) + ", not \"" + text + "\"");
    }
    if (args.path != nullptr && args.queens) return refuse(argv[0], "a circuit file and --queens exclude each other");
    if (args.order && args.queens) return refuse(argv[0], "--order is for circuits, not --queens");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    Arguments args;
    if (const int status = parse(argc, argv, args); status != 0) return status < 0 ? 0 : status;
    zorle::options sizes;
    if (args.blockSize) sizes.block_size = *args.blockSize;
    if (args.cacheSize) sizes.ite_cache_size = *args.cacheSize;
    if (args.memory) sizes.memory_limit = int64_t{*args.memory} << 20;
    const char *reordering = args.reordering.value_or(nullptr);
    sizes.workers = args.workers.value_or(0);
    const std::string path = args.path != nullptr ? args.path : defaultCircuit();
    const int queens = args.queens.value_or(0);

    zorle::package pkg(sizes);
    if (reordering != nullptr) zorle::reorder_automatically(pkg, zorle::reorder_method(reordering));
    char *version = Zorle_About();
    std::printf("libzorle %s\n", version);
    std::free(version);
    const int status = queens > 0 ? runQueens(pkg, queens)
                                  : runCircuit(pkg, path.c_str(), args.order.value_or(ZORLE_ORDER_INPUT), reordering);
    if (status == 0) print_table_statistics();
    return status;
}
