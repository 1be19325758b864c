// The input validator takes lint.cpp for its rules alone. `judge lint` there
// also judges the references by running the checker, which has no place in a
// validator of one input and is never called from it.
#include "reference_check.h"

namespace judge {

void write_reference_warnings(const std::filesystem::path&, std::ostream&) {}

}  // namespace judge
