// check_jobs.cpp -- zorle-check --jobs N MODEL...: every model (a folder
// stands for the models in it and below it: .aag, .aig, .blif and .bench
// files, in the order of their paths) checked by a process of its own,
// this program again with the same options, N of them at a time.  Each
// writes its answers, in the competitions' form, to OUT/NAME.out (its
// standard error to OUT/NAME.err), NAME the model's path with '/' as '_'.
// A process that outlives its time limit by 10 seconds is killed and
// answered as unknown.  The summary, OUT/summary.csv and standard output,
// has a line per model: model, answer (safe, unsafe, unknown, or error
// for a model that was refused), engine, seconds, peak resident memory in
// MiB (of the process, from the kernel's account).
#include "check_jobs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

double seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

bool isModelFile(const std::string &name) {
    for (const char *ext : {".aag", ".aig", ".blif", ".bench"}) {
        const size_t n = std::strlen(ext);
        if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) return true;
    }
    return false;
}

void walk(const std::string &dir, std::vector<std::string> &found) {
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return;
    std::vector<std::string> entries;
    while (const dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") entries.push_back(dir + "/" + name);
    }
    closedir(d);
    std::sort(entries.begin(), entries.end());
    for (const std::string &path : entries) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            walk(path, found);
        else if (isModelFile(path))
            found.push_back(path);
    }
}

struct Job {
    std::string model, name;
    pid_t pid = -1;
    double started = 0;
    bool killed = false;
};

std::string csvField(const std::string &s) {
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string q = "\"";
    for (const char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// The answer and the engines from a run's output and exit status.
void readAnswer(const std::string &path, int status, bool killed, std::string &answer, std::string &engine) {
    std::ifstream in(path);
    std::string line;
    std::set<std::string> engines;
    std::vector<std::string> answers;
    bool inWitness = false;
    while (std::getline(in, line)) {
        if (line.rfind("c ", 0) == 0) {
            std::istringstream words(line.substr(2));
            std::string what, name;
            words >> what >> name;
            if (!name.empty()) engines.insert(name);
            continue;
        }
        if (inWitness) {
            if (line == ".") inWitness = false;
            continue;
        }
        if (line == "0" || line == "1" || line == "2") {
            answers.push_back(line);
            inWitness = true; // a witness or "bN" and "." follow, except for a lone answer
            continue;
        }
        if (line == "equivalent")
            answers.push_back("0");
        else if (line == "not equivalent")
            answers.push_back("1");
        else if (line == "unknown")
            answers.push_back("2");
    }
    for (const std::string &e : engines) engine += (engine.empty() ? "" : "+") + e;
    if (killed) {
        answer = "unknown";
    } else if (status == 1 || answers.empty()) {
        answer = "error";
    } else if (std::find(answers.begin(), answers.end(), "1") != answers.end()) {
        answer = "unsafe";
    } else if (std::all_of(answers.begin(), answers.end(), [](const std::string &a) { return a == "0"; })) {
        answer = "safe";
    } else {
        answer = "unknown";
    }
}

} // namespace

int runJobs(const JobsRun &run) {
    std::vector<std::string> models;
    for (const std::string &in : run.inputs) {
        struct stat st {};
        if (stat(in.c_str(), &st) != 0) {
            std::fprintf(stderr, "zorle-check: %s: %s\n", in.c_str(), std::strerror(errno));
            return 1;
        }
        if (S_ISDIR(st.st_mode))
            walk(in, models);
        else
            models.push_back(in);
    }
    if (mkdir(run.out.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "zorle-check: %s: cannot make the folder: %s\n", run.out.c_str(), std::strerror(errno));
        return 1;
    }
    std::FILE *summary = std::fopen((run.out + "/summary.csv").c_str(), "w");
    if (summary == nullptr) {
        std::fprintf(stderr, "zorle-check: %s/summary.csv: %s\n", run.out.c_str(), std::strerror(errno));
        return 1;
    }
    const char *header = "model,answer,engine,seconds,memory_mb\n";
    std::fputs(header, summary);
    std::fputs(header, stdout);
    std::fflush(stdout);
    std::map<std::string, int> names;
    std::vector<Job> running;
    size_t next = 0;
    const double grace = 10.0;
    while (next < models.size() || !running.empty()) {
        while (next < models.size() && running.size() < size_t(run.jobs)) {
            Job job;
            job.model = models[next++];
            std::string name = job.model;
            std::replace(name.begin(), name.end(), '/', '_');
            if (++names[name] > 1) name += "." + std::to_string(names[name]);
            job.name = name;
            const std::string outPath = run.out + "/" + name + ".out", errPath = run.out + "/" + name + ".err";
            std::vector<std::string> argv{run.program};
            argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
            argv.push_back("--quiet");
            argv.push_back(job.model);
            job.started = seconds();
            job.pid = fork();
            if (job.pid == 0) {
                const int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                if (o < 0 || e < 0) _exit(127);
                dup2(o, 1);
                dup2(e, 2);
                std::vector<char *> args;
                for (std::string &a : argv) args.push_back(a.data());
                args.push_back(nullptr);
                execv(run.program.c_str(), args.data());
                _exit(127);
            }
            if (job.pid < 0) {
                std::fprintf(stderr, "zorle-check: cannot start a process: %s\n", std::strerror(errno));
                return 1;
            }
            running.push_back(job);
        }
        int status = 0;
        rusage usage{};
        const pid_t done = wait4(-1, &status, WNOHANG, &usage);
        if (done <= 0) {
            // Kill what has long outlived its limit.
            if (run.timeout > 0)
                for (Job &j : running)
                    if (!j.killed && seconds() - j.started > run.timeout + grace) {
                        kill(j.pid, SIGKILL);
                        j.killed = true;
                    }
            usleep(2000);
            continue;
        }
        const auto it = std::find_if(running.begin(), running.end(), [&](const Job &j) { return j.pid == done; });
        if (it == running.end()) continue;
        const double elapsed = seconds() - it->started;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::string answer, engine;
        readAnswer(run.out + "/" + it->name + ".out", code, it->killed, answer, engine);
        char line[1024];
        std::snprintf(line, sizeof line, "%s,%s,%s,%.3f,%.1f\n", csvField(it->model).c_str(), answer.c_str(),
                      csvField(engine).c_str(), elapsed, double(usage.ru_maxrss) / 1024.0);
        std::fputs(line, summary);
        std::fflush(summary);
        std::fputs(line, stdout);
        std::fflush(stdout);
        running.erase(it);
    }
    std::fclose(summary);
    return 0;
}
