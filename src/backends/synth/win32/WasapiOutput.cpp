// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/win32/WasapiOutput.h"

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>

#include "backends/synth/MixFormat.h"
#include "backends/synth/WriteOnceStream.h"
#include "backends/synth/win32/AudioThreadPriority.h"
#include "backends/synth/win32/DefaultDeviceWatch.h"

namespace synth {
namespace {

using Microsoft::WRL::ComPtr;

// The buffer shared with the mixer, asked for: a few of its periods, so that a wake-up late by
// a period or two is not heard. Every message sounds this much and a little more after it was
// due, since the buffer is kept full.
constexpr REFERENCE_TIME kBufferDuration = 30 * 10'000;
constexpr double kLatencyMarginSeconds = 0.003;
// A device that neither opens nor fails is given up after this long; the wait looks at the
// end of the program this often.
constexpr auto kOpenPatience = std::chrono::seconds(3);
constexpr auto kOpenLook = std::chrono::milliseconds(50);
// The first readings of the device's clock are waited for this long as the stream starts, so
// that the first beat finds the stream placed in time.
constexpr auto kFirstPlacePatience = std::chrono::milliseconds(500);
// The end of the output waits this long for its thread, and then leaves it to finish alone.
constexpr auto kEndPatience = std::chrono::seconds(1);
// Readings of the device's clock: at every period while they place the line, then more
// seldom while it settles, then about once a second, each a little sooner or later so that
// they never all fall at the same point of the mixer's period.
constexpr double kSettlingReadingSeconds = 0.05;
constexpr double kReadingSeconds = 0.9;
// The longest the thread sleeps while the mixer's period event does not come.
constexpr DWORD kLongestSleepMs = 100;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The performance counter in 100 ns units, as the device clock's readings give it.
std::uint64_t CounterNow() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  const auto count = static_cast<std::uint64_t>(counter.QuadPart), perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
  return count / perSecond * 10'000'000u + count % perSecond * 10'000'000u / perSecond;
}

std::string Failure(const char* what, HRESULT result) {
  if (result == HRESULT_FROM_WIN32(ERROR_NOT_FOUND)) return "there is no sound output device";
  if (result == AUDCLNT_E_DEVICE_INVALIDATED) return "the sound output device went away";
  if (result == AUDCLNT_E_SERVICE_NOT_RUNNING) return "the Windows audio service is not running";
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(what) + " failed (" + code + ")";
}

// The mixer's format, where the synthesizer can write it.
std::optional<MixFormat> MixFormatOf(const WAVEFORMATEX& wave) {
  MixFormat format;
  format.sampleRate = static_cast<int>(wave.nSamplesPerSec);
  format.channels = wave.nChannels;
  format.containerBytes = wave.wBitsPerSample / 8;
  format.validBits = wave.wBitsPerSample;
  WORD tag = wave.wFormatTag;
  if (tag == WAVE_FORMAT_EXTENSIBLE && wave.cbSize >= sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) {
    const auto& extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(wave);
    // The subformats of plain samples are the format tags inside one base GUID.
    const GUID& sub = extensible.SubFormat;
    static constexpr unsigned char kBaseTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (sub.Data2 != 0x0000 || sub.Data3 != 0x0010 || std::memcmp(sub.Data4, kBaseTail, sizeof kBaseTail) != 0)
      return std::nullopt;
    tag = static_cast<WORD>(sub.Data1);
    if (extensible.Samples.wValidBitsPerSample != 0) format.validBits = extensible.Samples.wValidBitsPerSample;
  }
  if (tag == WAVE_FORMAT_IEEE_FLOAT) {
    format.isFloat = true;
  } else if (tag != WAVE_FORMAT_PCM) {
    return std::nullopt;
  }
  if (!format.Writable()) return std::nullopt;
  return format;
}

}  // namespace

// What the output and its thread share: the thread may outlive the output when a driver holds
// it up, and then finds the source gone.
struct WasapiOutput::Shared {
  enum class Phase { kOpening, kOpen, kFailed, kPlaced, kEnded };

  Shared(StreamSource& source, backends::Waker& waker, LossNotice lossNotice)
      : source(source), waker(waker), lossNotice(std::move(lossNotice)) {}
  ~Shared() {
    if (control) CloseHandle(control);
  }

  void Run();
  void BecomeLost() {
    if (lost.exchange(true, std::memory_order_relaxed)) return;
    if (lossNotice) lossNotice();
  }
  void Enter(Phase next) {
    std::lock_guard lock(mutex);
    phase = next;
    changed.notify_all();
  }

  StreamSource& source;
  backends::Waker& waker;
  const LossNotice lossNotice;
  // Wakes the thread for the end of the output, and for a change of the default device.
  const HANDLE control = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> stopping{false};
  std::atomic<bool> lost{false};

  std::mutex mutex;
  std::condition_variable changed;
  Phase phase = Phase::kOpening;
  bool startAsked = false;
  std::string problem;

  // Held while the source is called; once `sourceGone`, it is called no more.
  std::mutex sourceMutex;
  bool sourceGone = false;
};

namespace {

// The stream on the output's thread: every COM object it uses, made and released there.
class RenderStream {
 public:
  using Shared = WasapiOutput::Shared;
  explicit RenderStream(Shared& shared) : shared_(shared) {}
  ~RenderStream() {
    // The client goes before the event it signals.
    clock_.Reset();
    render_.Reset();
    client_.Reset();
    if (audioEvent_) CloseHandle(audioEvent_);
    if (mixFormat_) CoTaskMemFree(mixFormat_);
  }

  bool Open(std::string& problem);
  // Plays until the output ends or is lost.
  void Play();

 private:
  bool Fill();
  void ReadClock();
  void ScheduleReading(double now);
  bool Check(HRESULT result) {
    if (SUCCEEDED(result)) return true;
    shared_.BecomeLost();
    return false;
  }

  Shared& shared_;
  AudioThreadPriority priority_;
  ComPtr<IMMDeviceEnumerator> enumerator_;
  ComPtr<IMMDevice> device_;
  std::optional<DefaultDeviceWatch> watch_;
  ComPtr<IAudioClient> client_;
  ComPtr<IAudioRenderClient> render_;
  ComPtr<IAudioClock> clock_;
  WAVEFORMATEX* mixFormat_ = nullptr;
  HANDLE audioEvent_ = nullptr;
  std::optional<WriteOnceStream> stream_;
  UINT32 bufferFrames_ = 0;
  double latency_ = 0;
  UINT64 clockFrequency_ = 0;
  double nextReading_ = 0;
  std::minstd_rand random_{std::random_device{}()};
};

bool RenderStream::Open(std::string& problem) {
  HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, IID_PPV_ARGS(&enumerator_));
  if (FAILED(result)) {
    problem = Failure("the device enumerator", result);
    return false;
  }
  result = enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, &device_);
  if (FAILED(result)) {
    problem = Failure("asking for the default device", result);
    return false;
  }
  LPWSTR id = nullptr;
  std::wstring deviceId;
  if (SUCCEEDED(device_->GetId(&id))) {
    deviceId = id;
    CoTaskMemFree(id);
  }
  watch_.emplace(*enumerator_.Get(), deviceId, shared_.control);
  result = device_->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(client_.GetAddressOf()));
  if (SUCCEEDED(result)) result = client_->GetMixFormat(&mixFormat_);
  if (FAILED(result)) {
    problem = Failure("opening the default device", result);
    return false;
  }
  const std::optional<MixFormat> format = MixFormatOf(*mixFormat_);
  if (!format) {
    problem = "the sound output's mixer takes a sample format that the synthesizer does not write";
    return false;
  }
  // In the mixer's own format: nothing between the stream and the mixer converts or resamples.
  result = client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_NOPERSIST,
                               kBufferDuration, 0, mixFormat_, nullptr);
  audioEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (SUCCEEDED(result)) result = audioEvent_ ? client_->SetEventHandle(audioEvent_) : E_OUTOFMEMORY;
  if (SUCCEEDED(result)) result = client_->GetBufferSize(&bufferFrames_);
  if (SUCCEEDED(result)) result = client_->GetService(IID_PPV_ARGS(&render_));
  if (SUCCEEDED(result)) result = client_->GetService(IID_PPV_ARGS(&clock_));
  if (SUCCEEDED(result)) result = clock_->GetFrequency(&clockFrequency_);
  if (FAILED(result)) {
    problem = Failure("starting a stream on the default device", result);
    return false;
  }
  REFERENCE_TIME streamLatency = 0;
  if (FAILED(client_->GetStreamLatency(&streamLatency))) streamLatency = 0;
  // A message placed as it arrives lies beyond the full buffer and what the mixer holds.
  latency_ = static_cast<double>(bufferFrames_) / format->sampleRate + static_cast<double>(streamLatency) * 1e-7 +
             kLatencyMarginSeconds;
  stream_.emplace(shared_.source, *format);
  return true;
}

void RenderStream::Play() {
  {
    std::lock_guard lock(shared_.sourceMutex);
    if (shared_.sourceGone) return;
    stream_->Restart(latency_);
  }
  // The whole buffer first, silence: the first milliseconds of a new stream may be lost.
  if (!Fill() || !Check(client_->Start())) return;
  HANDLE handles[3] = {audioEvent_, shared_.control, nullptr};
  DWORD count = 2;
  if (shared_.waker.Usable()) handles[count++] = reinterpret_cast<HANDLE>(shared_.waker.Waitable());
  bool placed = false;
  while (!shared_.stopping.load() && !shared_.lost.load(std::memory_order_relaxed)) {
    // The mixer's event comes once a period while it runs; while the line is placed, the
    // readings wait for it, later the next reading's moment bounds the sleep too.
    DWORD sleepMs = kLongestSleepMs;
    if (stream_->Placed()) {
      const double untilReading = std::max(0.0, nextReading_ - SteadySeconds());
      sleepMs = std::min<DWORD>(kLongestSleepMs, static_cast<DWORD>(std::ceil(untilReading * 1000)));
    }
    WaitForMultipleObjects(count, handles, FALSE, sleepMs);
    if (shared_.stopping.load()) break;
    if (watch_->Changed()) {
      shared_.BecomeLost();
      break;
    }
    if (count == 3) shared_.waker.Clear();
    if (!stream_->Placed() || SteadySeconds() >= nextReading_) ReadClock();
    if (!Fill()) break;
    if (!placed && stream_->Placed()) {
      placed = true;
      shared_.Enter(Shared::Phase::kPlaced);
    }
  }
  client_->Stop();
}

bool RenderStream::Fill() {
  UINT32 padding = 0;
  if (!Check(client_->GetCurrentPadding(&padding))) return false;
  // Kept full, the buffer is found empty only when the thread woke too late for the mixer.
  if (padding == 0 && stream_->Placed()) stream_->RanDry();
  const UINT32 free = bufferFrames_ - std::min(padding, bufferFrames_);
  if (free == 0) return true;
  BYTE* data = nullptr;
  if (!Check(render_->GetBuffer(free, &data))) return false;
  DWORD flags = 0;
  {
    std::lock_guard lock(shared_.sourceMutex);
    if (shared_.sourceGone) {
      flags = AUDCLNT_BUFFERFLAGS_SILENT;
    } else {
      stream_->Write(static_cast<int>(free), reinterpret_cast<std::byte*>(data));
    }
  }
  return Check(render_->ReleaseBuffer(free, flags));
}

void RenderStream::ReadClock() {
  UINT64 position = 0, readingTime = 0;
  const HRESULT result = clock_->GetPosition(&position, &readingTime);
  if (result == AUDCLNT_E_DEVICE_INVALIDATED) shared_.BecomeLost();
  if (FAILED(result)) return;
  DeviceClockReading reading;
  reading.position = position;
  reading.frequency = clockFrequency_;
  reading.readingTime = readingTime;
  reading.counterNow = CounterNow();
  reading.steadyNow = SteadySeconds();
  stream_->AddClockReading(reading);
  ScheduleReading(reading.steadyNow);
}

void RenderStream::ScheduleReading(double now) {
  const double pace = stream_->Timeline().Settled() ? kReadingSeconds : kSettlingReadingSeconds;
  nextReading_ = now + pace * std::uniform_real_distribution<double>(0.5, 1.5)(random_);
}

}  // namespace

void WasapiOutput::Shared::Run() {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  {
    RenderStream stream(*this);
    std::string failure;
    if (FAILED(com)) {
      failure = Failure("starting COM", com);
    } else if (!stream.Open(failure)) {
      // Told below.
    }
    if (!failure.empty()) {
      std::lock_guard lock(mutex);
      problem = failure;
      phase = Phase::kFailed;
      changed.notify_all();
    } else {
      std::unique_lock lock(mutex);
      phase = Phase::kOpen;
      changed.notify_all();
      changed.wait(lock, [this] { return startAsked || stopping.load(); });
      const bool play = !stopping.load();
      lock.unlock();
      if (play) stream.Play();
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
  Enter(Phase::kEnded);
}

std::unique_ptr<AudioDevice> WasapiOutput::Open(StreamSource& source, backends::Waker& waker, LossNotice lossNotice,
                                                const std::atomic<bool>& stop, std::string& problem) {
  auto shared = std::make_shared<Shared>(source, waker, std::move(lossNotice));
  if (!shared->control) {
    problem = "no event could be made for the sound output";
    return nullptr;
  }
  std::unique_ptr<WasapiOutput> output(new WasapiOutput(shared));
  try {
    output->thread_ = std::thread([shared] { shared->Run(); });
  } catch (const std::system_error&) {
    problem = "no thread can be made for it now";
    return nullptr;
  }
  std::unique_lock lock(shared->mutex);
  const auto deadline = std::chrono::steady_clock::now() + kOpenPatience;
  while (shared->phase == Shared::Phase::kOpening && !stop && std::chrono::steady_clock::now() < deadline)
    shared->changed.wait_for(lock, kOpenLook);
  if (shared->phase == Shared::Phase::kOpen) return output;
  problem = shared->phase == Shared::Phase::kFailed ? shared->problem : "the sound output device does not answer";
  return nullptr;
}

WasapiOutput::~WasapiOutput() {
  bool ended = false;
  {
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->changed.notify_all();
    SetEvent(shared_->control);
    ended = shared_->changed.wait_for(lock, kEndPatience, [this] { return shared_->phase == Shared::Phase::kEnded; });
  }
  if (!thread_.joinable()) return;
  if (ended) {
    thread_.join();
    return;
  }
  // Held up in the system: it calls the source no more, and closes what it opened on its own.
  {
    std::lock_guard lock(shared_->sourceMutex);
    shared_->sourceGone = true;
  }
  thread_.detach();
}

void WasapiOutput::Start() {
  std::unique_lock lock(shared_->mutex);
  shared_->startAsked = true;
  shared_->changed.notify_all();
  shared_->changed.wait_for(lock, kFirstPlacePatience, [this] {
    return shared_->phase == Shared::Phase::kPlaced || shared_->phase == Shared::Phase::kEnded || shared_->lost.load();
  });
}

bool WasapiOutput::Lost() const { return shared_->lost.load(std::memory_order_relaxed); }

}  // namespace synth
