// `judge export`: a test set as a problem package that judging systems of
// the problem package format (DOMjudge, problemtools, BAPCtools) import.
//
//   judge export TESTSET|PROBLEM OUTDIR [--format legacy|2023-07|2025-09]
//                [--zip FILE] [--name NAME] [--author NAME]... [--source S]
//                [--license L]
//                [--rights-owner R] [--time-limit S] [--samples NAME,...]
//                [--submissions DIR] [--keep-lf] [--allow-lint-faults]
//
// OUTDIR, which must not exist or be empty, and whose name is made of
// lower-case letters and digits only (the package's short name), receives:
//
//   problem.yaml            the metadata (package_metadata.h tells which
//                           option fills which field); the uuid is derived
//                           from the short name and the name, so the same
//                           export gives the same uuid
//   .timelimit              legacy only, with --time-limit
//   data/sample/<name>.in/.ans
//                           the tests named by --samples, or a problem's
//                           data/sample
//   data/secret/<name>.in/.ans
//                           every other test, byte for byte, under its name
//   output_validators/korlane/ (legacy) or output_validator/ (2023-07,
//                           2025-09):
//                           `build` and one self-contained C++ source of the
//                           checker with the output validator adapter;
//                           build compiles it into `run`. With --keep-lf the
//                           source judges the team output as written
//   input_validators/korlane/ `build` and one C++ source of the lint's
//                           check of a problem input, compiled the same way
//   submissions/<verdict>/  with --submissions DIR, or from a PROBLEM that has
//                           submissions/: what DIR/submissions holds
//                           in accepted, wrong_answer, time_limit_exceeded and
//                           run_time_error; in 2025-09 also rejected,
//                           brute_force and submissions.yaml, which the older
//                           versions have no place for (a warning names each
//                           left out)
//   data/test_group.yaml    2025-09 with --keep-lf: output_validator_args
//                           [keep_lf], which the compiled-in choice makes
//                           the same everywhere
//
// Each validator's build compiles with $CXX, else the first of c++, g++ and
// clang++ on the path. Each validator folder is flat: plain files only, so that a system that
// flattens it, copies it or builds in it as another user loses nothing.
// --zip FILE also writes the package as a ZIP archive with problem.yaml at
// its root. The test set is linted first: a fault (LF line ends, a broken
// roster) stops the export, naming the file and line, unless
// --allow-lint-faults is given, and then it is a warning; so does a test
// without its problem input or its reference answer. Exit status 0 when the package was written, 1 when it could
// not be, 2 for a wrong command line.
#pragma once

#include <string>
#include <vector>

namespace judge {

int export_command(const std::vector<std::string>& arguments);

}  // namespace judge
