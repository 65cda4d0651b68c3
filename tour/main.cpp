// orbilan, the tour demonstrator: the whole program lives in the session.
#include "session.h"

int main() {
  return runOrbilan();
}
