// The maze tests' entry point. Besides running the tests it can play the opening of the real
// program body in this fresh process and print the first round's size, which is how the tests
// see two independent starts of the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "grid.h"
#include "memory.h"
#include "session.h"

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--print-first-round") == 0) {
    memory::setLogging(false);
    try {
      runSinuaro();  // stops at the walk's first key read: the script is empty
    } catch (const memory::KeyScriptExhausted &) {
    }
    std::printf("first round: cell size %u, walk limit %u\n", unsigned(cellSize),
                unsigned(walkLimit));
    return 0;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
