/* consumer_check.c -- a C client of the installed model checker: a latch
 * that starts at 0 and is 1 after one step reaches its bad state at depth
 * 1, and the witness replays. */
#include <stdio.h>
#include <string.h>

#include "zorle_check.h"

int main(void) {
    static const char text[] = "aag 1 0 1 0 0 1\n2 3\n2\n";
    zorle_aiger_error error;
    zorle_check_options options;
    zorle_reach_result result;
    char why[256];
    int ok;
    zorle_aiger *model = zorle_aiger_parse(text, strlen(text), "toggle.aag", &error);
    if (model == NULL) {
        printf("refused: %s\n", error.message);
        return 1;
    }
    zorle_check_defaults(&options);
    ok = zorle_check_reach(model, &options, &result) == 1 && result.nproperties == 1 &&
         result.properties[0].answer == ZORLE_CHECK_UNSAFE && result.properties[0].depth == 1 &&
         zorle_trace_check(model, 0, &result.properties[0].witness, why, sizeof why) == 1;
    printf("unsafe at depth %d\n", result.nproperties == 1 ? (int)result.properties[0].depth : -1);
    zorle_reach_result_free(&result);
    zorle_aiger_free(model);
    return ok ? 0 : 1;
}
