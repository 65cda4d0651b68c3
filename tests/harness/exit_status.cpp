// Ends with the exit status given as its one argument: the test harness's guard that a status
// comes back through a cross build's emulator unchanged.
#include <cstdlib>

int main(int argc, char **argv) {
  return argc == 2 ? std::atoi(argv[1]) : 2;
}
