/* consumer_tools.c -- a C client of the installed companion library: the
 * exact count of a xor b, through GMP. */
#include <stdio.h>

#include <gmp.h>

#include "zorle.h"
#include "zorle_tools.h"

int main(void) {
    Zorle_Edge a, b, f;
    mpz_t count;
    int ok;
    Zorle_Init();
    a = Zorle_FoaTerminal("a");
    b = Zorle_FoaTerminal("b");
    f = Zorle_ITE(a, Zorle_NOT(b), b);
    mpz_init(count);
    ok = zorle_sat_count_mpz(count, f, 2) == 1 && mpz_cmp_ui(count, 2) == 0;
    gmp_printf("solutions %Zd\n", count);
    mpz_clear(count);
    Zorle_Exit();
    return ok ? 0 : 1;
}
