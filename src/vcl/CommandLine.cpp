// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcl/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "vcl/SysUtils.h"

namespace {

// Answers a program's command line before its real work starts. DescribeProgram stores the usage,
// version and options, and AnswerCommandLine looks them up. An answered argument ends the program
// through EndAfterOutput, a rejected one through Refuse with status 2.
TProgramDescription& TheDescription() {
  static TProgramDescription description;
  return description;
}

[[noreturn]] void Refuse(const std::string& programName, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", programName.c_str(), problem.c_str(), programName.c_str());
  std::exit(2);
}

// The reason of a write to stdout that failed while `write` ran: a text longer than the
// stream's buffer meets the full disk in the middle, and the flush after it says no more why.
template <class Write>
int WriteError(Write write) {
  errno = 0;
  write();
  return std::ferror(stdout) ? errno : 0;
}

// Ends the program once what it printed is out. Output that fails only shows when the buffer
// is flushed; ending with the status of a success would hide it. `writeError` is why a write
// before failed, if one did.
[[noreturn]] void EndAfterOutput(const std::string& programName, int status, int writeError = 0) {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = writeError ? writeError : errno;
    std::fprintf(stderr, "%s: write error%s%s\n", programName.c_str(), error ? ": " : "",
                 error ? std::strerror(error) : "");
    std::exit(1);
  }
  std::exit(status);
}

}  // namespace

void DescribeProgram(TProgramDescription Description) { TheDescription() = std::move(Description); }

void AnswerCommandLine(const std::string& ProgramName) {
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string argument = ParamStr(i);
    if (argument == "--help" || argument == "-h") {
      const auto& usage = TheDescription().Usage;
      const std::string text = usage ? usage(ProgramName) : "Usage: " + ProgramName + "\n";
      EndAfterOutput(ProgramName, 0, WriteError([&] { std::fputs(text.c_str(), stdout); }));
    }
    if (argument == "--version" || argument == "-V") {
      EndAfterOutput(ProgramName, 0, WriteError([&] {
                       std::printf("%s %s\n", ProgramName.c_str(), TheDescription().Version.c_str());
                       std::fputs(TheDescription().VersionNotice.c_str(), stdout);
                     }));
    }
    if (const auto own = TheDescription().Options.find(argument); own != TheDescription().Options.end()) {
      int status = 0;
      const int error = WriteError([&] { status = own->second(); });
      EndAfterOutput(ProgramName, status, error);
    }
    if (argument.starts_with("-")) Refuse(ProgramName, "unknown option '" + argument + "'");
    Refuse(ProgramName, "unexpected argument '" + argument + "'");
  }
}
