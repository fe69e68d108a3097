// SPDX-License-Identifier: GPL-3.0-or-later
// A network of a test's own, for programs that announce themselves on every network interface
// (Ableton Link's multicast): a network namespace with its loopback and, unless the test asks
// for the loopback alone, a pair of virtual Ethernet ends, 10.251.0.1/24 and 10.251.0.2/24, both
// inside it and joined to nothing outside, multicast routed out of the first. Programs run in it
// reach each other and nothing beyond the machine; the unix sockets of a display and a sound
// server, which are files, they reach as any program does. Deleted with the object.
#pragma once

#include <string>
#include <vector>

namespace e2e {

class NetworkNamespace {
 public:
  enum class Interfaces { LoopbackOnly, LoopbackAndPair };
  explicit NetworkNamespace(Interfaces interfaces = Interfaces::LoopbackAndPair);
  // A second machine on `first`'s network: the pair's second end (10.251.0.2) moves from
  // `first` (made with the pair) into this namespace, multicast routed out of it here too, so
  // that taking the pair down parts the two.
  struct SecondMachine {};
  NetworkNamespace(const NetworkNamespace& first, SecondMachine);
  ~NetworkNamespace();

  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;

  // Empty once the namespace stands as asked; otherwise what failed, and nothing may run in it.
  const std::string& Failure() const { return failure_; }
  const std::string& Name() const { return name_; }

  // `argv` as it runs inside the namespace.
  std::vector<std::string> Inside(const std::vector<std::string>& argv) const;
  // Runs a tool inside it to its end; its output.
  std::string Run(const std::vector<std::string>& argv, int* status = nullptr) const;

  // Takes the pair's ends that are in this namespace down (a cable pulled, the network gone)
  // and up again.
  bool SetPairUp(bool up) const;
  // The interfaces as `ip -brief address` shows them inside.
  std::string Addresses() const;

 private:
  bool Ip(const std::vector<std::string>& arguments, bool inside = true);

  std::string name_;
  std::string failure_;
  bool made_ = false;
};

}  // namespace e2e
