// check.cpp -- zorle-check: model checking and equivalence checking from
// the command line, a thin program over the companion library's jobs.
//
//   zorle-check [OPTIONS] MODEL
//   zorle-check [OPTIONS] --equiv A B [--by-position]
//   zorle-check --write FORMAT MODEL
//   zorle-check [OPTIONS] --jobs N [--out DIR] MODEL|FOLDER...
//
// MODEL, A and B are AIGER files (either form) or .bench netlists.  With a
// model, every property is checked by reachability and the answer printed
// in the form of the hardware model checking competitions: 0 (safe), 1 and
// a witness (unsafe), 2 (unknown at a limit); exit status 20 when all are
// safe, 10 when one is unsafe, 0 otherwise.  With --equiv, "equivalent"
// (status 20), "not equivalent" with the first differing output and the
// inputs that show it (status 10), or "unknown" (status 0), and a line
// "note: ..." after it when what was compared may surprise.  Options:
//   --timeout SECONDS   the whole job's time
//   --memory MB         the process's resident memory
//   --quiet             no progress on standard error
//   --reorder-threshold N   live nodes at the first automatic sifting
//                       (30000; 0: none)
//   --cluster-limit N   nodes a cluster of the transition relation may
//                       grow to (5000)
//   --workers N         workers of the image computations, this thread
//                       among them (0, the default: one per core; with
//                       --jobs, the cores shared among the jobs)
//   --engines LIST      bdd, bmc or bdd,bmc (the default): the engines of a
//                       model with latches, side by side, the first answer
//                       taken
//   --no-preprocess     check the whole model, without the removal of
//                       constant and duplicate latches and the cones of
//                       influence
// After the answers, a comment line per property answered names its
// engine ("c b0 bdd", "c b1 bmc", "c b2 sweep"); with --equiv, "c engine
// sat" and the like.
// --jobs N checks many models, one process each, N at a time, each with
// the options given, and writes the answers per model and a summary to
// DIR (zorle-check-results by default; see check_jobs.cpp).
// --write aag|aig|blif|bench writes the model to standard output in that
// form (ASCII or binary AIGER, BLIF, .bench) and checks nothing.
// The limits cover the reading of the files too: a limit that ends it is
// an unknown answer.  A file that cannot be read or compared, one that
// holds no model, and a bad command line end the program with a message
// on standard error and status 1.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "check_jobs.hpp"
#include "zorle_check.h"

namespace {

const char kUsage[] = "usage: zorle-check [--timeout SECONDS] [--memory MB] [--quiet] [--reorder-threshold N]\n"
                      "                   [--cluster-limit N] [--workers N] [--engines bdd,bmc]\n"
                      "                   [--no-preprocess] MODEL\n"
                      "       zorle-check [OPTIONS] --equiv A B [--by-position]\n"
                      "       zorle-check [OPTIONS] --jobs N [--out DIR] MODEL|FOLDER...\n"
                      "       zorle-check --write aag|aig|blif|bench MODEL\n";

[[noreturn]] void usage(const std::string &why) {
    std::fprintf(stderr, "zorle-check: %s\n%s", why.c_str(), kUsage);
    std::exit(1);
}

// A number of seconds or megabytes: decimal digits, an optional fraction
// for seconds, above 0 and at most limit.
// The ending of a noun counted n times.
const char *plural(double n) { return n == 1 ? "" : "s"; }

double seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double number(const char *option, const char *text, bool fraction, double limit) {
    const char *p = text;
    bool digits = false, point = false;
    for (; *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits = true;
        else if (*p == '.' && fraction && !point)
            point = true;
        else
            break;
    }
    if (*p != '\0' || !digits)
        usage(std::string(option) + " takes " + (fraction ? "a number" : "a whole number") + ", not '" + text + "'");
    const double v = std::strtod(text, nullptr);
    if (!(v > 0) || v > limit) usage(std::string(option) + " is out of range: " + text);
    return v;
}

// A model read within the job's limits; the time the reading took comes
// off the time left for the job.  A file that cannot be read ends the
// program; a limit that ends the reading leaves m NULL.
struct Model {
    zorle_aiger *m = nullptr;
    Model(const char *path, zorle_check_options &o) {
        const double started = seconds();
        zorle_aiger_error error;
        int stopped = 0;
        m = zorle_model_read_limited(path, &o, &stopped, &error);
        if (m == nullptr && stopped == 0) {
            std::fprintf(stderr, "zorle-check: %s\n", error.message);
            std::exit(1);
        }
        if (m == nullptr) {
            if (o.progress != nullptr) std::fprintf(o.progress, "%s\n", error.message);
            return;
        }
        if (o.timeout > 0) {
            // What is left, or a moment that runs out at once.
            o.timeout = std::max(o.timeout - (seconds() - started), 1e-6);
        }
    }
    ~Model() { zorle_aiger_free(m); }
    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;
};

int checkModel(const char *path, zorle_check_options o) {
    const Model model(path, o);
    if (model.m == nullptr) {
        std::printf("2\n");
        return 0;
    }
    zorle_reach_result r;
    if (zorle_check_reach(model.m, &o, &r) == 0) {
        std::fprintf(stderr, "zorle-check: %s: %s\n", path, r.message);
        zorle_reach_result_free(&r);
        return 1;
    }
    bool unsafe = false, allSafe = true;
    for (uint32_t p = 0; p < r.nproperties; ++p) {
        const zorle_property_result &q = r.properties[p];
        unsafe = unsafe || q.answer == ZORLE_CHECK_UNSAFE;
        allSafe = allSafe && q.answer == ZORLE_CHECK_SAFE;
        if (q.answer == ZORLE_CHECK_UNSAFE)
            zorle_trace_write(stdout, p, &q.witness);
        else if (r.nproperties == 1)
            std::printf("%d\n", static_cast<int>(q.answer));
        else
            std::printf("%d\nb%u\n.\n", static_cast<int>(q.answer), p);
    }
    for (uint32_t p = 0; p < r.nproperties; ++p)
        if (r.properties[p].engine[0] != '\0') std::printf("c b%u %s\n", p, r.properties[p].engine);
    if (o.progress != nullptr) {
        std::fprintf(o.progress, "%s: %d step%s, %s%.0f state%s (2^%.2f), peak %lld node%s, %.2f s%s%s\n", path,
                     r.steps, plural(r.steps), r.complete != 0 ? "all " : "", r.states, plural(r.states), r.states_log2,
                     static_cast<long long>(r.peak_nodes), plural(double(r.peak_nodes)), r.seconds,
                     r.message[0] != '\0' ? "; " : "", r.message);
    }
    zorle_reach_result_free(&r);
    return unsafe ? 10 : allSafe ? 20 : 0;
}

// The name of output k, or of bad-state property k when those were
// compared in the outputs' place.
const char *outputName(const zorle_aiger *m, uint32_t k, bool property) {
    const char *const *names = property ? m->bad_names : m->output_names;
    return names != nullptr && names[k] != nullptr ? names[k] : "";
}

int checkEquivalence(const char *pathA, const char *pathB, bool byPosition, zorle_check_options o) {
    const Model a(pathA, o);
    if (a.m == nullptr) {
        std::printf("unknown\n");
        return 0;
    }
    const Model b(pathB, o);
    if (b.m == nullptr) {
        std::printf("unknown\n");
        return 0;
    }
    zorle_equiv_result r;
    if (zorle_check_equiv(a.m, b.m, byPosition ? 1 : 0, &o, &r) == 0) {
        std::fprintf(stderr, "zorle-check: %s and %s: %s\n", pathA, pathB, r.message);
        zorle_equiv_result_free(&r);
        return 1;
    }
    int status = 0;
    if (r.answer == ZORLE_CHECK_SAFE) {
        std::printf("equivalent\n");
        status = 20;
    } else if (r.answer == ZORLE_CHECK_UNSAFE) {
        const bool property = r.compared_properties != 0;
        std::printf("not equivalent\n%s %u %s (%u %s)\n", property ? "property" : "output", r.output_a,
                    outputName(a.m, r.output_a, property), r.output_b, outputName(b.m, r.output_b, property));
        std::string line;
        if (r.sequential != 0) {
            for (uint32_t i = 0; i < r.trace.nlatches; ++i) line += r.trace.initial[i] != 0 ? '1' : '0';
            std::printf("%s\n", line.c_str());
        }
        for (uint32_t s = 0; s < r.trace.length; ++s) {
            line.clear();
            for (uint32_t i = 0; i < r.trace.ninputs; ++i)
                line += r.trace.inputs[size_t(s) * r.trace.ninputs + i] != 0 ? '1' : '0';
            std::printf("%s\n", line.c_str());
        }
        std::printf(".\n");
        status = 10;
    } else {
        std::printf("unknown\n");
    }
    if (r.note[0] != '\0') std::printf("note: %s\n", r.note);
    if (r.engine[0] != '\0') std::printf("c engine %s\n", r.engine);
    if (o.progress != nullptr)
        std::fprintf(o.progress, "%s and %s: %.2f s%s%s\n", pathA, pathB, r.seconds, r.message[0] != '\0' ? "; " : "",
                     r.message);
    zorle_equiv_result_free(&r);
    return status;
}

// The model at path written to standard output in format.
int writeModel(const char *path, const std::string &format) {
    zorle_aiger_error error;
    zorle_aiger *m = zorle_model_read(path, &error);
    if (m == nullptr) {
        std::fprintf(stderr, "zorle-check: %s\n", error.message);
        return 1;
    }
    int ok = 0;
    if (format == "aag" || format == "aig")
        ok = zorle_aiger_write(stdout, m, format == "aag" ? ZORLE_AIGER_ASCII : ZORLE_AIGER_BINARY, &error);
    else if (format == "blif")
        ok = zorle_model_write_blif(stdout, m, nullptr, &error);
    else
        ok = zorle_model_write_bench(stdout, m, &error);
    zorle_aiger_free(m);
    if (ok == 0) std::fprintf(stderr, "zorle-check: %s: %s\n", path, error.message);
    return ok != 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    zorle_check_options o;
    zorle_check_defaults(&o);
    o.progress = stderr;
    bool equiv = false, byPosition = false, timeout = false, memory = false, quiet = false;
    bool reorderThreshold = false, clusterLimit = false, engines = false, noPreprocess = false;
    bool workersGiven = false;
    int32_t workers = 0;
    std::string write, out;
    int jobs = 0;
    std::vector<std::string> forwarded; // the options each run of --jobs gets
    std::vector<const char *> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        const auto value = [&]() -> const char * {
            if (i + 1 >= argc) usage(arg + " needs a value");
            return argv[++i];
        };
        const auto once = [&](bool &seen) {
            if (seen) usage(arg + " is given twice");
            seen = true;
        };
        const auto forward = [&](bool withValue) {
            forwarded.push_back(arg);
            if (withValue) forwarded.push_back(argv[i]);
        };
        if (arg == "--timeout") {
            once(timeout);
            o.timeout = number("--timeout", value(), true, 1e9);
            forward(true);
        } else if (arg == "--memory") {
            once(memory);
            o.memory_mb = number("--memory", value(), false, 1e9);
            forward(true);
        } else if (arg == "--jobs") {
            if (jobs != 0) usage(arg + " is given twice");
            jobs = static_cast<int>(number("--jobs", value(), false, 4096));
        } else if (arg == "--out") {
            if (!out.empty()) usage(arg + " is given twice");
            out = value();
            if (out.empty()) usage("--out takes a folder");
        } else if (arg == "--reorder-threshold") {
            once(reorderThreshold);
            const char *v = value();
            o.reorder_threshold =
                std::strcmp(v, "0") == 0 ? 0 : static_cast<int32_t>(number(arg.c_str(), v, false, INT32_MAX));
            forward(true);
        } else if (arg == "--cluster-limit") {
            once(clusterLimit);
            o.cluster_limit = static_cast<int32_t>(number(arg.c_str(), value(), false, INT32_MAX));
            forward(true);
        } else if (arg == "--workers") {
            once(workersGiven);
            const char *v = value();
            workers = std::strcmp(v, "0") == 0 ? 0 : static_cast<int32_t>(number(arg.c_str(), v, false, 4096));
            forward(true);
        } else if (arg == "--engines") {
            once(engines);
            const std::string v = value();
            if (v == "bdd")
                o.engines = ZORLE_ENGINE_BDD;
            else if (v == "bmc")
                o.engines = ZORLE_ENGINE_BMC;
            else if (v == "bdd,bmc" || v == "bmc,bdd")
                o.engines = ZORLE_ENGINE_BDD | ZORLE_ENGINE_BMC;
            else
                usage("--engines takes bdd, bmc or bdd,bmc, not '" + v + "'");
            forward(true);
        } else if (arg == "--no-preprocess") {
            once(noPreprocess);
            o.preprocess = 0;
            forward(false);
        } else if (arg == "--quiet") {
            once(quiet);
            o.progress = nullptr;
        } else if (arg == "--equiv") {
            once(equiv);
        } else if (arg == "--write") {
            if (!write.empty()) usage(arg + " is given twice");
            write = value();
            if (write != "aag" && write != "aig" && write != "blif" && write != "bench")
                usage("--write takes aag, aig, blif or bench, not '" + write + "'");
        } else if (arg == "--by-position") {
            once(byPosition);
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage("unknown option " + arg);
        } else {
            files.push_back(argv[i]);
        }
    }
    if (byPosition && !equiv) usage("--by-position goes with --equiv");
    if (!out.empty() && jobs == 0) usage("--out goes with --jobs");
    if (jobs > 0) {
        if (equiv || !write.empty()) usage("--jobs checks models; it does not go with --equiv or --write");
        if (files.empty()) usage("no model named");
        JobsRun run;
        run.jobs = jobs;
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        run.program = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);
        if (!workersGiven) {
            // Each job's image computations share the cores with the others.
            const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
            forwarded.push_back("--workers");
            forwarded.push_back(std::to_string(std::max(1u, cores / static_cast<unsigned>(jobs))));
        }
        run.arguments = forwarded;
        run.inputs.assign(files.begin(), files.end());
        run.out = out.empty() ? "zorle-check-results" : out;
        run.timeout = o.timeout;
        return runJobs(run);
    }
    if (!write.empty()) {
        if (equiv) usage("--write converts one model; it does not go with --equiv");
        if (files.size() != 1) usage(files.empty() ? "no model named" : "--write converts one model at a time");
        return writeModel(files[0], write);
    }
    zorle_workers(workers);
    if (equiv) {
        if (files.size() != 2) usage("--equiv compares two files");
        return checkEquivalence(files[0], files[1], byPosition, o);
    }
    if (files.size() != 1) usage(files.empty() ? "no model named" : "one model at a time");
    return checkModel(files[0], o);
}
