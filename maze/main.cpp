// The maze game sinuaro. Its whole body is the session's runSinuaro; this file only names the
// program's entry point.
#include "session.h"

int main() {
  return runSinuaro();
}
