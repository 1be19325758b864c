// `judge generate OUTDIR [--count N] [--seed S] [--family F]...
// [--list-families] [--solver PATH]`: writes N tests "<n>.in" and "<n>.ans"
// (n from 1) into OUTDIR, made if missing. Test n is of the n-th family in
// turn (of those given with --family, else of all) and drawn from a seed
// derived from S and n, its reference made by the solver as `judge
// reference` makes it (test_maker.h). The same options give the same bytes.
//
// Nothing is written when a test cannot be made or OUTDIR already holds one
// of the files with other bytes; a file that holds the same bytes is left as
// it is. Exit status 0 when every test was written, 1 when none was for a
// reason above, 2 for a wrong command line.
#pragma once

#include <string>
#include <vector>

namespace judge {

int generate_command(const std::vector<std::string>& arguments);

}  // namespace judge
