// `judge testlib`: the command line, exit statuses and report file of a
// checker written with testlib, as its own checkers give them. Compiled with
// KORLANE_EJUDGE defined (the one-file checker, for ejudge), the exit
// statuses are those of testlib's ejudge build.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "adapters.h"
#include "failure.h"

namespace judge {
namespace {

// testlib's exit statuses. Its ejudge build also takes no report file: the
// arguments after the third file are ignored.
#ifdef KORLANE_EJUDGE
constexpr bool ejudge_build = true;
constexpr int ok_status = 0, wrong_answer_status = 5, presentation_status = 4, fail_status = 6;
constexpr const char* statuses_help =
    "Exit status: 0 accepted, 5 wrong answer, 4 wrong output format (also a missing\n"
    "OUTPUT), 6 failure: the judges' files are at fault or the command line is wrong.\n";
#else
constexpr bool ejudge_build = false;
constexpr int ok_status = 0, wrong_answer_status = 1, presentation_status = 2, fail_status = 3;
constexpr const char* statuses_help =
    "Exit status: 0 accepted, 1 wrong answer, 2 wrong output format (also a missing\n"
    "OUTPUT), 3 failure: the judges' files are at fault or the command line is wrong.\n";
#endif

constexpr const char* synopsis =
    "[--testset testset] [--group group] <input-file> <output-file> <answer-file> "
    "[<report-file> [<-appes>]]";

constexpr const char* help =
    "usage: judge testlib [--testset T] [--group G] [--keep-lf] INPUT OUTPUT ANSWER "
    "[REPORT [-appes]]\n"
    "Judges the contestant's OUTPUT for the problem INPUT against the judges' ANSWER,\n"
    "as a checker written with testlib is called (Polygon, Codeforces).\n"
    "  --testset T, --group G  accepted and ignored: every test is judged alike\n"
    "  --keep-lf               judge the output as written; by default each LF not\n"
    "                          after a CR becomes CR LF before the checker reads it\n"
    "  REPORT                  write the message to this file instead of standard error\n"
    "  -appes                  write REPORT as an XML <result outcome = \"...\"> element\n";

struct testlib_call {
  adapter_request request;
  std::string report;  // empty: the message goes to standard error
  bool appes = false;
  bool help = false;
};

// A command line testlib answers with FAIL.
failure wrong_call(std::string message) { return {failure_kind::usage, {}, std::move(message)}; }

expected<testlib_call> parse(const std::vector<std::string>& arguments) {
  testlib_call call;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--testset") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty())
        return wrong_call("Expected non-empty testset after --testset command line parameter");
      ++i;
    } else if (argument == "--group") {
      if (i + 1 >= arguments.size())
        return wrong_call("Expected group after --group command line parameter");
      ++i;
    } else if (argument == "--keep-lf") {
      call.request.ends = line_ends::as_written;
    } else {
      files.push_back(argument);
    }
  }
  if (!files.empty() && (files[0] == "--help" || files[0] == "-h")) {
    call.help = true;
    return call;
  }
  const std::string must = "Program must be run with the following arguments: ";
  if (files.size() < 3 || files.size() > 5)
    return wrong_call(must + synopsis + "\nUse \"--help\" to get help information");
  if (ejudge_build) files.resize(3);
  if (files.size() == 5 && files[4] != "-appes" && files[4] != "-APPES")
    return wrong_call(must + "<input-file> <output-file> <answer-file> [<report-file> [<-appes>]]");
  call.request.problem_input = files[0];
  call.request.answer = files[1];
  call.request.reference = files[2];
  if (files.size() >= 4) call.report = files[3];
  call.appes = files.size() == 5;
  return call;
}

struct testlib_result {
  int status;
  const char* prefix;   // before the message on standard error
  const char* outcome;  // of the XML report
};

testlib_result result_of(verdict result) {
  switch (result) {
    case verdict::accepted: return {ok_status, "ok ", "accepted"};
    case verdict::wrong_answer: return {wrong_answer_status, "wrong answer ", "wrong-answer"};
    case verdict::presentation_error:
      return {presentation_status, "wrong output format ", "presentation-error"};
    default: return {fail_status, "FAIL ", "fail"};
  }
}

// The message as testlib writes it into an XML report: the five markup
// characters as entities, control bytes as '.'.
std::string xml_safe(const std::string& message) {
  std::string safe;
  for (char byte : message) {
    switch (byte) {
      case '&': safe += "&amp;"; break;
      case '<': safe += "&lt;"; break;
      case '>': safe += "&gt;"; break;
      case '"': safe += "&quot;"; break;
      default: safe += static_cast<unsigned char>(byte) < 32 ? '.' : byte;
    }
  }
  return safe;
}

int fail(const std::string& message) {
  std::cerr << "FAIL " << message << '\n';
  return fail_status;
}

bool write_report(const testlib_call& call, const testlib_result& result,
                  const std::string& message) {
  // Binary, so that the report holds the same bytes on every system.
  std::FILE* file = std::fopen(call.report.c_str(), "wb");
  if (file == nullptr) return false;
  if (call.appes) {
    std::fprintf(file, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>");
    std::fprintf(file, "<result outcome = \"%s\">%s</result>\n", result.outcome,
                 xml_safe(message).c_str());
  } else {
    std::fputs(message.c_str(), file);
  }
  return std::fclose(file) == 0;
}

}  // namespace

int testlib_command(const std::vector<std::string>& arguments) {
  expected<testlib_call> parsed = parse(arguments);
  if (!parsed) return fail(parsed.error().message);
  const testlib_call& call = *parsed;
  if (call.help) {
    std::cout << help << statuses_help;
    return 0;
  }
  checker_outcome outcome = judge_for_adapter(call.request);
  testlib_result result = result_of(outcome.result);
  if (call.report.empty()) {
    std::cerr << result.prefix << outcome.message << '\n';
    return result.status;
  }
  if (!write_report(call, result, outcome.message)) return fail("Can not write to the result file");
  std::cerr << "\nSee file to check exit message\n";
  return result.status;
}

}  // namespace judge
