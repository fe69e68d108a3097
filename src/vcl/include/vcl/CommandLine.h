// SPDX-License-Identifier: GPL-3.0-or-later
// What a program made with the class library answers on its command line, before it needs a
// display: -h or --help and -V or --version print and end the program with status 0, an option
// of the program's own does its work and ends it; any other argument is refused with status 2.
// What cannot be written out (a full disk, a closed output) ends it with status 1 and a word on
// stderr, as the GNU coding standards ask. The program's entry point describes the program
// before it initializes the application.
#pragma once

#include <functional>
#include <map>
#include <string>

struct TProgramDescription {
  std::string Version;
  // The lines --version prints after the name and version: the copyright, the licence and
  // the warranty, each ending in a line break.
  std::string VersionNotice;
  // The text of --help, made when asked, for the program's file name (such as "pendulix").
  std::function<std::string(const std::string& ProgramName)> Usage;
  // Options of the program's own, by name ("--something"): each does its work and gives the
  // status that the program then ends with.
  std::map<std::string, std::function<int()>> Options;
};

// Call it before TApplication::Initialize, which looks at the arguments.
void DescribeProgram(TProgramDescription Description);

// Answers --help, --version or a wrong argument, and then ends the program; returns when there
// is nothing to answer. TApplication::Initialize calls it.
void AnswerCommandLine(const std::string& ProgramName);
