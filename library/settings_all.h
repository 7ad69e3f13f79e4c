// Every option of a set at once, for the web module, whose options come as
// one object whose keys have no meaningful order.
#pragma once

#include <stddef.h>

#include "treesheet.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sets count options, names[i] to values[i] (null: back to its default), as
 * ts_settings_set does one, but read together as the command line reads its
 * line: a palette may come before the style that names it. All or nothing:
 * on a refusal the handle is as it was and *refused is the index of the
 * option the refusal is about (count when its message names none of them).
 * Not exported from the shared library: the web module's own. */
int tsw_settings_set_all(ts_settings *settings, const char *const *names, const char *const *values, size_t count,
                         size_t *refused);

#ifdef __cplusplus
}
#endif
