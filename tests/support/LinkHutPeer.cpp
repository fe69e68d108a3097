// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/LinkHutPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Runs a JACK server and LinkHut as child processes and turns LinkHut's terminal output into
// states a test can wait for. The constructor starts the server, then LinkHut on a
// pseudo-terminal, then a reader thread that keeps the newest table row under a mutex. Queries
// parse that row on demand in the caller's thread, and keys are written to the same terminal. Each
// failed step leaves its text in the failure string and ends the construction early, so the
// destructor copes with parts that were never started.
constexpr auto kStartPatience = 20s;

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// "yes     | 1         | 4       | no  [stopped]   | 120.00  | 36.77   | XOOO"
std::optional<LinkHutPeer::State> ParseState(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream cells(line);
  // In the sample row above, field 0 gives "yes", field 1 gives 1 peer, field 3 holds "[stopped]"
  // and field 4 gives 120.00.
  for (std::string cell; std::getline(cells, cell, '|');) fields.push_back(cell);
  if (fields.size() < 6) return std::nullopt;
  LinkHutPeer::State state;
  std::istringstream enabled(fields[0]), peers(fields[1]), tempo(fields[4]);
  std::string word;
  // A row that starts with any other word, as column headings would, is no state.
  if (!(enabled >> word) || (word != "yes" && word != "no")) return std::nullopt;
  state.enabled = word == "yes";
  if (!(peers >> state.peers) || !(tempo >> state.tempo)) return std::nullopt;
  state.playing = fields[3].find("[playing]") != std::string::npos;
  return state;
}

}  // namespace

LinkHutPeer::LinkHutPeer(const NetworkNamespace& network) {
  if (!network.Failure().empty()) {
    failure_ = network.Failure();
    return;
  }
  // A JACK server of its own name, so that tests side by side never share one.
  const std::string server = "pendulix-" + std::to_string(getpid()) + "-" + network.Name();
  const std::map<std::string, std::string> environment{{"JACK_DEFAULT_SERVER", server}, {"JACK_NO_AUDIO_RESERVATION", "1"}};
  jack_ = std::make_unique<ChildProcess>(network.Inside({"jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "1024"}),
                                         environment, folder_.Path("jack.out"), folder_.Path("jack.err"));
  const auto jackReady = std::chrono::steady_clock::now() + kStartPatience;
  // The server writes its output to a file, so readiness is judged by polling that file for the
  // driver's name.
  while (ReadAll(folder_.Path("jack.out")).find("dummy") == std::string::npos) {
    if (std::chrono::steady_clock::now() >= jackReady) {
      failure_ = "the JACK server did not start: " + ReadAll(folder_.Path("jack.err"));
      return;
    }
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(300ms);

  const std::vector<std::string> argv = network.Inside({"LinkHut"});
  hut_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
  if (hut_ == 0) {
    // The kernel kills the child when the thread that forked it ends, so LinkHut does not outlive
    // a test that crashes. The setting survives the exec, but the constructing thread must live as
    // long as the peer is needed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    // LinkHut has to join the server started above; without this, the JACK library could start
    // another by itself.
    setenv("JACK_NO_START_SERVER", "1", 1);
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which stay alive until the exec replaces the
    // process.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached when the exec fails. _exit skips the exit handlers and stream buffers copied from
    // the test process, which would otherwise run or be flushed twice.
    _exit(127);
  }
  if (hut_ < 0) {
    failure_ = "could not start LinkHut on a pseudo-terminal";
    return;
  }
  reader_ = std::thread([this] { Read(); });
  // Any row that parses will do: it shows that LinkHut runs and that the reader receives its
  // output.
  if (!WaitUntil([](const State&) { return true; }, kStartPatience)) {
    std::lock_guard lock(mutex_);
    failure_ = "LinkHut showed no state; it said: " + lastLine_;
  }
}

LinkHutPeer::~LinkHutPeer() {
  // The order matters: LinkHut's end closes its side of the terminal, which lets the reader
  // return; the descriptor is closed after the join, so the reader never polls a closed one.
  Kill();
  if (reader_.joinable()) reader_.join();
  if (terminal_ >= 0) close(terminal_);
  // Ended in order: a JACK server killed keeps its place in JACK's registry of servers, which
  // holds only a few.
  if (jack_) {
    jack_->Signal(SIGTERM);
    if (!jack_->WaitForExit(10s)) std::fprintf(stderr, "the JACK server did not end within 10 s\n");
  }
}

void LinkHutPeer::Kill() {
  if (hut_ <= 0) return;
  EndProcess(hut_, SIGKILL, 10s, "LinkHut");
  // Forgetting the process id makes a second call do nothing, as when the destructor follows a
  // test that ended the peer itself.
  hut_ = -1;
}

void LinkHutPeer::Read() {
  std::string pending;
  char buffer[4096];
  for (;;) {
    pollfd readable{terminal_, POLLIN, 0};
    if (poll(&readable, 1, 200) < 0) return;
    if (!(readable.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t count = read(terminal_, buffer, sizeof buffer);
    if (count <= 0) return;  // LinkHut ended: the terminal reads as closed
    pending.append(buffer, static_cast<std::size_t>(count));
    // Each state ends with a carriage return that brings the cursor back for the next.
    std::size_t end;
    // A row cut off by the end of a read stays in pending until the rest arrives. A "\r\n" pair
    // yields an extra empty line, dropped below for want of a '|'.
    while ((end = pending.find_first_of("\r\n")) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line.find('|') == std::string::npos) continue;
      std::lock_guard lock(mutex_);
      lastLine_ = std::move(line);
    }
  }
}

void LinkHutPeer::Type(char key) const {
  if (terminal_ >= 0) [[maybe_unused]] const auto written = write(terminal_, &key, 1);
}

std::optional<LinkHutPeer::State> LinkHutPeer::Shown() const {
  std::lock_guard lock(mutex_);
  return ParseState(lastLine_);
}

std::optional<LinkHutPeer::State> LinkHutPeer::WaitUntil(const std::function<bool(const State&)>& condition,
                                                         std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto state = Shown();
    // The state is checked before the time, so even a zero timeout looks once. The condition works
    // on a copy, with the mutex released.
    if (state && condition(*state)) return state;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace e2e
