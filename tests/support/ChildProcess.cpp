// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

// In the child, between fork and exec: the environment, then the program.
[[noreturn]] void ExecWith(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment) {
  for (const auto& [name, value] : environment) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  std::vector<char*> arguments;
  // The pointers borrow the strings of argv, which stay in place until exec replaces the program.
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  execvp(arguments[0], arguments.data());
  // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from the
  // test, which belong to the parent.
  _exit(127);
}

ExitStatus FromWaitStatus(int status) {
  if (WIFEXITED(status)) return ExitStatus{true, WEXITSTATUS(status)};
  return ExitStatus{false, WIFSIGNALED(status) ? WTERMSIG(status) : -1};
}

// A file that cannot be opened reads as empty.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                           std::string outputPath, std::string errorPath, std::optional<User> user)
    : outputPath_(std::move(outputPath)), errorPath_(std::move(errorPath)) {
  // The constructor does not wait for the exec: a failed start shows later as exit status 125, 126
  // or 127.
  pid_ = fork();
  if (pid_ == 0) {
    // A test that dies takes its programs with it, instead of leaving them to hold its pipes.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int output = open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errors = open(errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0 || errors < 0) _exit(126);
    dup2(output, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    // The groups go first, since after setuid the process may no longer change them; the files
    // above are already open with the test's own rights.
    if (user && (setgroups(0, nullptr) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0)) _exit(125);
    ExecWith(argv, environment);
  }
}

ChildProcess::~ChildProcess() {
  // Once status_ is set the child has been reaped and its pid may belong to another process, so
  // nothing is sent.
  if (pid_ > 0 && !status_) EndProcess(pid_, SIGKILL, std::chrono::seconds(10), "a program the test started");
}

void ChildProcess::Signal(int signal) const {
  if (pid_ > 0 && !status_) kill(pid_, signal);
}

// The end is kept in status_ because waitpid reports it only once; later calls return it at once.
// A timeout of 0 still looks once.
std::optional<ExitStatus> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = FromWaitStatus(status);
      break;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

std::string ChildProcess::Output() const { return ReadFile(outputPath_); }

std::string ChildProcess::Errors() const { return ReadFile(errorPath_); }

// Reads the file from its start at each look, so a line printed before the call counts too. A
// program that has ended is not noticed: the full timeout passes.
bool ChildProcess::WaitForOutputLine(const std::string& line, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::istringstream lines(Output());
    for (std::string found; std::getline(lines, found);)
      if (found == line) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

long ChildProcess::CpuMilliseconds() const {
  // Fields 14 and 15 of /proc/PID/stat, after the command name in parentheses.
  const std::string stat = ReadFile("/proc/" + std::to_string(pid_) + "/stat");
  // The last parenthesis is sought because the name itself may hold parentheses and spaces.
  const auto afterName = stat.rfind(')');
  if (afterName == std::string::npos) return -1;
  // Skipping the parenthesis and a space leaves field 3 first, hence the index below.
  std::istringstream fields(stat.substr(afterName + 2));
  std::string field;
  long user = 0;
  long system = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) user = std::stol(field);
    if (index == 15) {
      system = std::stol(field);
      break;
    }
  }
  // At 100 ticks a second, 7 user and 5 system ticks are 12 * 1000 / 100 = 120 ms.
  return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

std::string RunTool(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                    int* status, std::chrono::milliseconds timeout) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDERR_FILENO);
    ExecWith(argv, environment);
  }
  // While the parent held a write end, read would never report the end of the output.
  close(pipeEnds[1]);
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::string output;
  char buffer[65536];
  bool timedOut = false;
  for (;;) {
    // Taken anew for each read, so that a tool that keeps writing cannot stretch the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd readable{pipeEnds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) == 0) {
      timedOut = true;
      break;
    }
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  if (timedOut) {
    std::fprintf(stderr, "gave up after %lld s waiting for %s to end\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()), argv[0].c_str());
    kill(pid, SIGKILL);
  }
  int waitStatus = 0;
  waitpid(pid, &waitStatus, 0);
  // A tool ended by a signal gives -1 too, like one that ran out of time; output read until then
  // is still returned.
  if (status) *status = !timedOut && WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  return output;
}

void EndProcess(pid_t pid, int signal, std::chrono::milliseconds patience, const std::string& what) {
  kill(pid, signal);
  const auto end = std::chrono::steady_clock::now() + patience;
  // 0 means still running; the pid or an error ends the loop. The process must be the test's own
  // child, as waitpid knows no other.
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      std::fprintf(stderr, "gave up after %lld s waiting for %s to end; killed it\n",
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(patience).count()), what.c_str());
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace e2e
