// The one-file output validator of the problem package format. The flag
// keep_lf comes from the package's validator flags.
#include "adapters.h"

int main(int argc, char** argv) { return judge::validator_command({argv + 1, argv + argc}); }
