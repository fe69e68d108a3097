// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/win32/DefaultDeviceWatch.h"

#include <cwchar>

namespace synth {

// Called on threads of the system's own, at any time until it is unregistered: it only marks
// and wakes.
class DefaultDeviceWatch::Client final : public IMMNotificationClient {
 public:
  Client(std::wstring deviceId, HANDLE wake) : deviceId_(std::move(deviceId)), wake_(wake) {}

  bool Changed() const { return changed_.load(std::memory_order_relaxed); }

  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == __uuidof(IUnknown) || id == __uuidof(IMMNotificationClient)) {
      AddRef();
      *object = static_cast<IMMNotificationClient*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR deviceId) override {
    if (flow == eRender && role == eConsole && !(deviceId && deviceId_ == deviceId)) Mark();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR deviceId, DWORD state) override {
    if (deviceId && deviceId_ == deviceId && state != DEVICE_STATE_ACTIVE) Mark();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR deviceId) override {
    if (deviceId && deviceId_ == deviceId) Mark();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

 private:
  void Mark() {
    changed_.store(true, std::memory_order_relaxed);
    SetEvent(wake_);
  }

  const std::wstring deviceId_;
  const HANDLE wake_;
  std::atomic<ULONG> references_{1};
  std::atomic<bool> changed_{false};
};

DefaultDeviceWatch::DefaultDeviceWatch(IMMDeviceEnumerator& enumerator, std::wstring deviceId, HANDLE wake)
    : enumerator_(&enumerator), client_(new Client(std::move(deviceId), wake)) {
  registered_ = SUCCEEDED(enumerator_->RegisterEndpointNotificationCallback(client_));
}

DefaultDeviceWatch::~DefaultDeviceWatch() {
  // Once unregistered, the system calls the client no more.
  if (registered_) enumerator_->UnregisterEndpointNotificationCallback(client_);
  client_->Release();
}

bool DefaultDeviceWatch::Changed() const { return client_->Changed(); }

}  // namespace synth
