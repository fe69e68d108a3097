// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/PhraseRenderer.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {
constexpr int kChannels = 2;

std::int16_t ToSample(float value) {
  return static_cast<std::int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

bool IsNote(const backends::ShortMessage& message) { return message.Kind() == 0x80 || message.Kind() == 0x90; }
bool IsNoteOn(const backends::ShortMessage& message) { return message.Kind() == 0x90 && message.Data2() > 0; }
bool IsNoteOff(const backends::ShortMessage& message) { return IsNote(message) && !IsNoteOn(message); }
bool SameKey(const backends::ShortMessage& a, const backends::ShortMessage& b) {
  return a.Channel() == b.Channel() && a.Data1() == b.Data1();
}
}  // namespace

PhraseRenderer::PhraseRenderer(Synthesizer& synthesizer, std::int64_t longestReplay)
    : synthesizer_(synthesizer),
      blockFrames_(synthesizer.BlockFrames()),
      longestReplay_(longestReplay),
      block_(static_cast<std::size_t>(blockFrames_) * kChannels) {
  silences_.push_back({0, 0});
}

std::int64_t PhraseRenderer::Place(std::int64_t frame, const backends::ShortMessage& message) {
  frame = std::max(frame, audioStart_);
  if (frame >= renderedEnd_) {
    messages_.insert(messages_.begin() + static_cast<std::ptrdiff_t>(InsertionPoint(frame)), {frame, message});
    return kUnchanged;
  }
  const std::optional<Silence> start = ReplayStart(frame);
  if (!start || !IsNote(message)) {
    // Audio already rendered stays: the message comes in after it.
    ++lateMessages_;
    messages_.insert(messages_.begin() + static_cast<std::ptrdiff_t>(InsertionPoint(renderedEnd_)),
                     {renderedEnd_, message});
    return kUnchanged;
  }
  if (IsNoteOff(message) && NoteOffChangesNothing(message, *start, frame)) return kUnchanged;
  const Silence from = *start;
  // While voices sound, the message may take effect up to half a block before its frame.
  const std::int64_t changed = std::max(from.frame, frame - blockFrames_);
  // The audio as it was, to find where the new audio comes back to it: after a click has died
  // away, the silence already rendered is silence still.
  const std::int64_t compared = std::clamp(changed, audioStart_, renderedEnd_);
  const std::int64_t renderedBefore = renderedEnd_;
  before_.assign(audio_.begin() + static_cast<std::ptrdiff_t>((compared - audioStart_) * kChannels), audio_.end());
  messages_.insert(messages_.begin() + static_cast<std::ptrdiff_t>(InsertionPoint(frame)), {frame, message});
  Replay(from, renderedEnd_);
  ++replays_;
  changeEnd_ = std::max(changed, EndOfDifference(compared, renderedBefore));
  return changed;
}

void PhraseRenderer::Read(std::int64_t from, int frames, std::int16_t* interleaved) {
  RenderTo(from + frames);
  for (int i = 0; i < frames; ++i) {
    const std::int64_t frame = from + i;
    for (int channel = 0; channel < kChannels; ++channel) {
      interleaved[i * kChannels + channel] =
          frame < audioStart_ ? 0 : ToSample(audio_[static_cast<std::size_t>(frame - audioStart_) * kChannels + channel]);
    }
  }
}

void PhraseRenderer::Forget(std::int64_t frame) {
  if (frame > audioStart_) {
    const std::int64_t dropped = std::min(frame, renderedEnd_) - audioStart_;
    if (dropped > 0) audio_.erase(audio_.begin(), audio_.begin() + static_cast<std::ptrdiff_t>(dropped * kChannels));
    audioStart_ = frame;
  }
  // The latest silent moment at or before the frame is where a replay for it would start.
  while (silences_.size() > 1 && silences_[1].frame <= frame) silences_.pop_front();
  const std::size_t gone = silences_.front().applied;
  if (gone == 0) return;
  messages_.erase(messages_.begin(), messages_.begin() + static_cast<std::ptrdiff_t>(gone));
  applied_ -= gone;
  for (Silence& silence : silences_) silence.applied -= gone;
}

void PhraseRenderer::Restart() {
  synthesizer_.SilenceAll();
  audio_.clear();
  audioStart_ = renderedEnd_ = 0;
  messages_.clear();
  applied_ = 0;
  silences_.clear();
  silences_.push_back({0, 0});
}

void PhraseRenderer::RenderTo(std::int64_t frame) {
  while (renderedEnd_ < frame) {
    const Placed* next = applied_ < messages_.size() ? &messages_[applied_] : nullptr;
    if (synthesizer_.IsSilent()) {
      // Nothing sounds until the next message: silence up to it, or to the end.
      if (!next || next->frame >= frame) {
        AppendSilence(frame - renderedEnd_);
        return;
      }
      if (next->frame > renderedEnd_) AppendSilence(next->frame - renderedEnd_);
      Apply();
      continue;
    }
    if (next && next->frame < renderedEnd_ + blockFrames_) {
      const std::int64_t ahead = next->frame - renderedEnd_;
      if (2 * ahead < blockFrames_) {  // this boundary is the nearer one
        Apply();
        continue;
      }
    }
    RenderBlock();
    if (synthesizer_.IsSilent()) silences_.push_back({renderedEnd_, applied_});
  }
}

void PhraseRenderer::RenderBlock() {
  synthesizer_.RenderBlock(block_.data());
  Append(block_.data(), blockFrames_);
}

void PhraseRenderer::AppendSilence(std::int64_t frames) {
  const std::int64_t kept = std::min(frames, renderedEnd_ + frames - audioStart_);
  if (kept > 0) audio_.resize(audio_.size() + static_cast<std::size_t>(kept) * kChannels, 0.0f);
  renderedEnd_ += frames;
}

void PhraseRenderer::Append(const float* interleaved, std::int64_t frames) {
  // A replay from before the oldest frame kept renders what is no longer kept again.
  const std::int64_t skipped = std::clamp<std::int64_t>(audioStart_ - renderedEnd_, 0, frames);
  audio_.insert(audio_.end(), interleaved + skipped * kChannels, interleaved + frames * kChannels);
  renderedEnd_ += frames;
}

void PhraseRenderer::Apply() {
  synthesizer_.Apply(messages_[applied_].message);
  ++applied_;
}

std::size_t PhraseRenderer::InsertionPoint(std::int64_t frame) const {
  // After every message of the same frame: messages keep the order they came in.
  return static_cast<std::size_t>(
      std::upper_bound(messages_.begin(), messages_.end(), frame,
                       [](std::int64_t at, const Placed& placed) { return at < placed.frame; }) -
      messages_.begin());
}

std::optional<PhraseRenderer::Silence> PhraseRenderer::ReplayStart(std::int64_t frame) const {
  const Silence* last = nullptr;
  for (const Silence& silence : silences_) {
    if (silence.frame > frame) break;
    last = &silence;
  }
  if (!last) return std::nullopt;
  // Silent from there on until the next message took effect: the silence reaches that message,
  // or the frame where nothing took effect before it, however long it lasted. A note that came
  // after seconds of silence is rendered again from its own frame, not from the silence's start.
  Silence start = *last;
  const bool quietUntilFrame = std::none_of(messages_.begin() + static_cast<std::ptrdiff_t>(last->applied),
                                            messages_.begin() + static_cast<std::ptrdiff_t>(applied_),
                                            [frame](const Placed& placed) { return placed.frame < frame; });
  if (quietUntilFrame) {
    start.frame = frame;
  } else {
    start.frame = std::max(start.frame, messages_[last->applied].frame);
  }
  if (renderedEnd_ - start.frame > longestReplay_) return std::nullopt;
  // Only notes render the same again: a controller or program taken again would act on the
  // notes before it too.
  for (std::size_t i = start.applied; i < messages_.size(); ++i)
    if (!IsNote(messages_[i].message)) return std::nullopt;
  return start;
}

bool PhraseRenderer::NoteOffChangesNothing(const backends::ShortMessage& message, const Silence& from,
                                           std::int64_t frame) const {
  bool sounding = false;
  for (std::size_t i = from.applied; i < messages_.size() && messages_[i].frame <= frame; ++i) {
    if (SameKey(messages_[i].message, message)) sounding = IsNoteOn(messages_[i].message);
  }
  return !sounding;
}

void PhraseRenderer::Replay(const Silence& from, std::int64_t until) {
  synthesizer_.SilenceAll();
  applied_ = from.applied;
  renderedEnd_ = from.frame;
  audio_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, from.frame - audioStart_)) * kChannels);
  while (silences_.back().frame > from.frame) silences_.pop_back();
  RenderTo(until);
}

std::int64_t PhraseRenderer::EndOfDifference(std::int64_t from, std::int64_t until) const {
  auto same = [&](std::int64_t first, std::int64_t end) {
    const auto now = audio_.begin() + static_cast<std::ptrdiff_t>((first - audioStart_) * kChannels);
    const auto was = before_.begin() + static_cast<std::ptrdiff_t>((first - from) * kChannels);
    return std::equal(was, was + (end - first) * kChannels, now);
  };
  // Back from the end a block at a time, most of it the silence after a click.
  constexpr std::int64_t kStride = 512;
  std::int64_t end = until;
  while (end - from > kStride && same(end - kStride, end)) end -= kStride;
  for (; end > from; --end)
    if (!same(end - 1, end)) return end;
  return from;
}

}  // namespace synth
