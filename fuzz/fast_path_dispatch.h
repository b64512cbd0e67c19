// The fast paths of every pair, as the fuzz target's one engine takes them.
#ifndef ICV_FUZZ_FAST_PATH_DISPATCH_H
#define ICV_FUZZ_FAST_PATH_DISPATCH_H

#include <stddef.h>

// Off: every handle takes the engine's general pass alone.
void set_fast_paths(bool on);
// How many pairs' fast paths are compiled in.
size_t fast_path_count();

#endif
