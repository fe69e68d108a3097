#include "vcl/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "vcl/SysUtils.h"

namespace {

TProgramDescription& TheDescription() {
  static TProgramDescription description;
  return description;
}

[[noreturn]] void Refuse(const std::string& programName, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", programName.c_str(), problem.c_str(), programName.c_str());
  std::exit(2);
}

}  // namespace

void DescribeProgram(TProgramDescription Description) { TheDescription() = std::move(Description); }

void AnswerCommandLine(const std::string& ProgramName) {
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string argument = ParamStr(i);
    if (argument == "--help") {
      const auto& usage = TheDescription().Usage;
      std::fputs((usage ? usage(ProgramName) : "Usage: " + ProgramName + "\n").c_str(), stdout);
      std::exit(0);
    }
    if (argument == "--version") {
      std::printf("%s %s\n", ProgramName.c_str(), TheDescription().Version.c_str());
      std::exit(0);
    }
    if (const auto own = TheDescription().Options.find(argument); own != TheDescription().Options.end()) {
      const int status = own->second();
      std::fflush(stdout);
      std::exit(status);
    }
    if (argument.starts_with("-")) Refuse(ProgramName, "unknown option '" + argument + "'");
    Refuse(ProgramName, "unexpected argument '" + argument + "'");
  }
}
