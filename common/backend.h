// What the shared platform code asks of the backend linked with it. Not part of the programs'
// interface.
#pragma once

#include <initializer_list>

// Notes a platform call that shared code handles itself (the random source), so that the memory
// backend's call log is complete; the window backend ignores it.
void backendNote(const char *name, std::initializer_list<long> arguments);
