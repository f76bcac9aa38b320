/* methods_from_c.c -- reordering calls with a method as a C client may pass
 * it, any int: C++ may not hold a value that is no enumerator in the enum. */
#include <stddef.h>

#include "zorle_tools.h"

int64_t zt_reorder_with_value(int method);
void zt_reorder_automatic_with_value(int method);

int64_t zt_reorder_with_value(int method) { return zorle_reorder((zorle_reorder_method)method, NULL, 0, NULL); }

void zt_reorder_automatic_with_value(int method) {
    zorle_reorder_automatic_method((zorle_reorder_method)method, 4004, NULL);
}
