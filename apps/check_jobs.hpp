// check_jobs.hpp -- zorle-check --jobs N: many models, one process each,
// N at a time, each under the same limits; the answers per model in a
// folder and one summary.
#pragma once

#include <string>
#include <vector>

struct JobsRun {
    int jobs = 1;
    std::string program;                // this program, to run once per model
    std::vector<std::string> arguments; // the options each run gets (limits, engines)
    std::vector<std::string> inputs;    // models and folders of models
    std::string out;                    // the folder of the answers and the summary
    double timeout = 0;                 // each model's --timeout, 0: none
    bool quiet = false;
};

// Runs every model; returns 0, or 1 when the command line named a model
// that cannot be found (nothing runs then).
int runJobs(const JobsRun &run);
