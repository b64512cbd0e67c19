// The fuzz target's switch of the fast paths, which it links all of.
#ifndef ICV_FUZZ_FAST_PATH_SWITCH_H
#define ICV_FUZZ_FAST_PATH_SWITCH_H

// Off: every handle takes the engine's general pass alone.
void set_fast_paths(bool on);

#endif
