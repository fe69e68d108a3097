// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/AudioOutput.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "backends/synth/SystemAudioOutput.h"
#include "os/ApplicationIdentity.h"

namespace synth {
namespace {
constexpr auto kLookPeriod = std::chrono::seconds(1);
// The end of the program waits this long for a look in progress, and no longer.
constexpr auto kLongestEndWait = std::chrono::seconds(1);

bool CanMakeThread() {
  try {
    std::thread([] {}).join();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void Say(const char* what) { std::fprintf(stderr, "%s: %s\n", os::ApplicationName().c_str(), what); }
}  // namespace

// Shared by the output and its thread, so that a thread held up in a driver beyond the end's
// patience finds it still there when it returns, and then only closes what it opened.
struct AudioOutput::Keeper {
  StreamSource* source;
  BufferObserver observer;
  backends::Waker* waker = nullptr;
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<bool> stopping{false};
  // Counts what an output that notices its own loss waits for: that loss, or the end.
  std::atomic<unsigned> events{0};
  bool firstLookDone = false;
  bool finished = false;
  std::unique_ptr<AudioDevice> device;

  std::unique_ptr<AudioDevice> Open(std::string& problem) {
    // Near the user's limit on processes the outputs' own threads cannot be made either, and
    // a client library may not notice: nothing is tried until a thread can be made again.
    if (!CanMakeThread()) {
      problem = "no thread can be made for it now";
      return nullptr;
    }
    return OpenSystemAudioOutput(*source, observer, *waker, [this] { Notice(); }, stopping, problem);
  }

  void Notice() {
    events.fetch_add(1, std::memory_order_release);
    events.notify_all();
  }

  void Run() {
    bool everOpen = false;
    bool saidMissing = false;
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (device && device->Lost()) {
        Say("the sound output was lost; the beat goes on, and the sound will be back once the output can be "
            "opened again.");
        saidMissing = true;
        auto lost = std::move(device);
        lock.unlock();
        lost.reset();
        lock.lock();
        continue;
      }
      if (!device) {
        lock.unlock();
        std::string problem;
        auto opened = Open(problem);
        lock.lock();
        if (opened && !stopping) {
          device = std::move(opened);
          device->Start();
          if (saidMissing) Say(everOpen ? "the sound output is back." : "the sound output is there now.");
          everOpen = true;
          saidMissing = false;
        } else if (!opened && !saidMissing && !stopping) {
          std::fprintf(stderr,
                       "%s: the built-in synthesizer found no audio output (%s). The beat goes on without sound "
                       "until there is one.\n",
                       os::ApplicationName().c_str(), problem.c_str());
          saidMissing = true;
        }
        if (opened && stopping) {
          lock.unlock();
          opened.reset();
          lock.lock();
        }
        firstLookDone = true;
        changed.notify_all();
      }
      if (device && device->NoticesLoss()) {
        // Nothing to look at until the output is lost or the program ends: no wake-ups.
        AudioDevice* watched = device.get();
        const unsigned seen = events.load(std::memory_order_acquire);
        lock.unlock();
        if (!watched->Lost() && !stopping) events.wait(seen, std::memory_order_acquire);
        lock.lock();
        continue;
      }
      changed.wait_for(lock, kLookPeriod, [this] { return stopping.load(); });
    }
    finished = true;
    changed.notify_all();
    lock.unlock();
    ForgetAudioOutputThread();
  }
};

AudioOutput::AudioOutput(StreamSource& source, BufferObserver observer, backends::Waker& waker)
    : keeper_(std::make_shared<Keeper>()) {
  keeper_->source = &source;
  keeper_->observer = std::move(observer);
  keeper_->waker = &waker;
  try {
    thread_ = std::thread([keeper = keeper_] { keeper->Run(); });
  } catch (const std::system_error&) {
    // No thread could be made (a limit on processes): no sound, and nothing waits for it.
    std::lock_guard lock(keeper_->mutex);
    keeper_->firstLookDone = keeper_->finished = true;
    std::fprintf(stderr, "%s: the built-in synthesizer could not start its audio thread. The beat goes on without sound.\n",
                 os::ApplicationName().c_str());
  }
}

AudioOutput::~AudioOutput() {
  std::unique_ptr<AudioDevice> device;
  bool finished = false;
  {
    std::unique_lock lock(keeper_->mutex);
    keeper_->stopping = true;
    keeper_->changed.notify_all();
    keeper_->Notice();
    keeper_->changed.wait_for(lock, kLongestEndWait, [this] { return keeper_->finished; });
    device = std::move(keeper_->device);
    finished = keeper_->finished;
  }
  device.reset();  // returns once the source is called no more
  if (!thread_.joinable()) return;
  // A thread held up in a driver is left to finish on its own; it closes what it opens then.
  if (finished) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool AudioOutput::WaitForFirstLook(std::chrono::milliseconds patience) {
  std::unique_lock lock(keeper_->mutex);
  keeper_->changed.wait_for(lock, patience, [this] { return keeper_->firstLookDone; });
  return keeper_->device != nullptr;
}

}  // namespace synth
