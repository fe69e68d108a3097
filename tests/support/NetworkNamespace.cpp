// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/NetworkNamespace.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <sstream>

#include "support/ChildProcess.h"

namespace e2e {
namespace {

// Builds and removes Linux network namespaces by running the ip tool, inside or outside the
// namespace as each step requires. Construction first clears leftovers of dead test processes,
// then adds the namespace and sets up its interfaces; the second-machine form builds a
// loopback-only namespace and pulls one end of the first's pair into it. A failed step records its
// command and stops the chain, and callers check that text before running anything inside.
constexpr const char* kPrefix = "pendulix-test-";

// Namespaces left by a test process that died before it could delete them.
void DeleteAbandonedNamespaces() {
  std::istringstream listed(RunTool({"ip", "netns", "list"}, {}));
  for (std::string name; listed >> name;) {
    // The list may hold further words after a name, such as an id in brackets; the prefix test
    // drops those along with other programs' namespaces.
    if (name.rfind(kPrefix, 0) != 0) continue;
    const std::string rest = name.substr(std::string(kPrefix).size());
    // For "pendulix-test-4242-3" the rest is "4242-3" and the owner 4242. Text that is no number
    // gives 0, which the next line leaves alone.
    const pid_t owner = static_cast<pid_t>(std::atol(rest.substr(0, rest.find('-')).c_str()));
    // Signal 0 delivers nothing; it asks whether the process can be signalled.
    if (owner > 0 && kill(owner, 0) != 0) RunTool({"ip", "netns", "delete", name}, {});
  }
}

}  // namespace

NetworkNamespace::NetworkNamespace(Interfaces interfaces) {
  static std::atomic<int> made{0};
  DeleteAbandonedNamespaces();
  // The process id separates test processes running side by side, the counter the namespaces
  // within one.
  name_ = kPrefix + std::to_string(getpid()) + "-" + std::to_string(++made);
  // This command runs outside, since there is no namespace to enter yet. The destructor deletes
  // only after it succeeded.
  if (!Ip({"netns", "add", name_}, false)) return;
  made_ = true;
  // The pair is made inside the namespace, so that neither end is ever in the machine's own.
  const bool ok = Ip({"link", "set", "lo", "up"}) &&
                  (interfaces == Interfaces::LoopbackOnly ||
                   (Ip({"link", "add", "pxa", "type", "veth", "peer", "name", "pxb"}) &&
                    Ip({"address", "add", "10.251.0.1/24", "dev", "pxa"}) &&
                    Ip({"address", "add", "10.251.0.2/24", "dev", "pxb"}) && SetPairUp(true) &&
                    Ip({"route", "add", "224.0.0.0/4", "dev", "pxa"})));
  if (!ok && failure_.empty()) failure_ = "could not bring up the test's pair of network ends";
}

NetworkNamespace::NetworkNamespace(const NetworkNamespace& first, SecondMachine)
    : NetworkNamespace(Interfaces::LoopbackOnly) {
  if (!failure_.empty()) return;
  if (!first.failure_.empty()) {
    failure_ = first.failure_;
    return;
  }
  int moved = -1;
  // The move is ordered from inside the first namespace, where the end lives; the target is given
  // by name.
  first.Run({"ip", "link", "set", "pxb", "netns", name_}, &moved);
  if (moved != 0) {
    failure_ = "could not move the pair's second end into a second network namespace";
    return;
  }
  // An interface loses its addresses when it changes namespace, so the address is given anew. The
  // route comes last because it needs the interface up.
  const bool ok = Ip({"address", "add", "10.251.0.2/24", "dev", "pxb"}) && SetPairUp(true) &&
                  Ip({"route", "add", "224.0.0.0/4", "dev", "pxb"});
  if (!ok && failure_.empty()) failure_ = "could not bring up the pair's second end";
}

NetworkNamespace::~NetworkNamespace() {
  if (made_) RunTool({"ip", "netns", "delete", name_}, {});
}

bool NetworkNamespace::Ip(const std::vector<std::string>& arguments, bool inside) {
  std::vector<std::string> argv{"ip"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  int status = -1;
  RunTool(inside ? Inside(argv) : argv, {}, &status);
  if (status != 0) {
    failure_ = "could not make the test's network namespace: `";
    for (const std::string& word : argv) failure_ += word + " ";
    // The last word's trailing space becomes the closing quote, giving `ip link set lo up` for
    // example.
    failure_.back() = '`';
    failure_ += " failed (the Link tests need root, or CAP_NET_ADMIN and CAP_SYS_ADMIN)";
    return false;
  }
  return true;
}

std::vector<std::string> NetworkNamespace::Inside(const std::vector<std::string>& argv) const {
  std::vector<std::string> inside{"ip", "netns", "exec", name_};
  inside.insert(inside.end(), argv.begin(), argv.end());
  return inside;
}

std::string NetworkNamespace::Run(const std::vector<std::string>& argv, int* status) const {
  return RunTool(Inside(argv), {}, status);
}

bool NetworkNamespace::SetPairUp(bool up) const {
  bool any = false;
  for (const char* end : {"pxa", "pxb"}) {
    if (Run({"ip", "link", "show", end}).empty()) continue;  // in the other namespace
    int status = -1;
    Run({"ip", "link", "set", end, up ? "up" : "down"}, &status);
    if (status != 0) return false;
    any = true;
  }
  // False when neither end is here, as in a namespace with the loopback alone.
  return any;
}

std::string NetworkNamespace::Addresses() const { return Run({"ip", "-brief", "address"}); }

}  // namespace e2e
