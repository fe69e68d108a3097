// SPDX-License-Identifier: GPL-3.0-or-later
// A program started by a test, with its output in files, ended by the test if it is still
// running when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// How a finished process ended.
struct ExitStatus {
  bool exited = false;  // returned from main or called exit
  int code = 0;         // the exit code, or the signal that ended it
};

// Another user to run a program as (a test that runs as root can).
struct User {
  uid_t uid;
  gid_t gid;
};

class ChildProcess {
 public:
  // Starts `argv` with the test's environment changed by `environment` (an empty value
  // removes the variable), as `user` when one is given. Its standard output and error go to
  // `outputPath` and `errorPath`.
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
               std::string outputPath, std::string errorPath, std::optional<User> user = std::nullopt);
  ~ChildProcess();

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  // Waits for the end; nullopt if it has not ended within `timeout`.
  std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds timeout);

  std::string Output() const;
  std::string Errors() const;
  // Waits until a whole line of the standard output equals `line`.
  bool WaitForOutputLine(const std::string& line, std::chrono::milliseconds timeout) const;

  // User and system CPU time so far, in milliseconds.
  long CpuMilliseconds() const;

 private:
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  std::string outputPath_;
  std::string errorPath_;
};

// Runs a tool to its end and returns its standard output; `status` gets its exit code. A tool
// still running after `timeout` is killed, said on stderr, and gives the status -1.
std::string RunTool(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                    int* status = nullptr, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Sends `signal` to the process and waits for its end; one still there after `patience` is
// killed, said on stderr with `what` it is, and waited for.
void EndProcess(pid_t pid, int signal, std::chrono::milliseconds patience, const std::string& what);

}  // namespace e2e
