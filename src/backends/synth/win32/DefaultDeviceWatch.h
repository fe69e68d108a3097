// SPDX-License-Identifier: GPL-3.0-or-later
// Tells the audio thread when the system's default output device changes (the user chose
// another, or plugged in headphones that take over) or the device in use goes away: the
// stream is then given up, and the output opened anew on the device that is the default now.
// Registered with the device enumerator for as long as the object lives.
#pragma once

#include <windows.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <atomic>
#include <string>

namespace synth {

class DefaultDeviceWatch {
 public:
  // `wake` is set when something changed; it outlives the watch.
  DefaultDeviceWatch(IMMDeviceEnumerator& enumerator, std::wstring deviceId, HANDLE wake);
  ~DefaultDeviceWatch();
  DefaultDeviceWatch(const DefaultDeviceWatch&) = delete;
  DefaultDeviceWatch& operator=(const DefaultDeviceWatch&) = delete;

  // The stream should be opened anew: another device is the default, or this one is gone.
  bool Changed() const;

 private:
  class Client;
  Microsoft::WRL::ComPtr<IMMDeviceEnumerator> enumerator_;
  Client* client_ = nullptr;
  bool registered_ = false;
};

}  // namespace synth
