// The one-file output validator of the problem package format. The flag
// keep_lf may come from the package's validator flags; compiled with
// -DKORLANE_KEEP_LF (judge export --keep-lf writes that into the source) it
// always judges the output as written.
#include <string>
#include <vector>

#include "adapters.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
#ifdef KORLANE_KEEP_LF
  if (arguments.size() >= 3) arguments.push_back("keep_lf");
#endif
  return judge::validator_command(arguments);
}
