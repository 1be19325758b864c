// The checker over the memory platform as a program of its own, for the
// tests: it loads every regular file of its current directory into memory,
// runs the checker there with its own command line, and passes on what the
// checker wrote and the status it ended with. The checker's case tables, run
// on it, show that the memory platform serves the checker as the system's
// files do.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "memory_platform.h"

int korlane_checker_main(int argc, char** argv);

int main(int argc, char** argv) {
  dos::platform::memory_run run;
  std::error_code failure;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(".", failure)) {
    if (!entry.is_regular_file(failure)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    run.files.emplace_back(entry.path().filename().string(), bytes.str());
  }
  dos::platform::use_memory_run(run);
  int status = 0;
  try {
    korlane_checker_main(argc, argv);
  } catch (const dos::platform::process_end& end) {
    status = end.status;
  }
  std::cout.write(run.standard_output.data(), static_cast<std::streamsize>(run.standard_output.size()));
  std::cerr.write(run.standard_error.data(), static_cast<std::streamsize>(run.standard_error.size()));
  return status;
}
