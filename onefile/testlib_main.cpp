// The one-file checker of the testlib convention (what Polygon compiles).
// Compiled with -DKORLANE_KEEP_LF it judges the output as written.
#include <string>
#include <vector>

#include "adapters.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
#ifdef KORLANE_KEEP_LF
  arguments.insert(arguments.begin(), "--keep-lf");
#endif
  return judge::testlib_command(arguments);
}
