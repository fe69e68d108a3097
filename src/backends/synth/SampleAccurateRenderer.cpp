#include "backends/synth/SampleAccurateRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace synth {
namespace {
constexpr int kChannels = 2;
// Buffers longer than this are filled in pieces, so that what is pending stays small.
constexpr int kLargestPiece = 4096;

std::int16_t ToSample(float value) {
  return static_cast<std::int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

bool IsNoteOn(const backends::ShortMessage& message) { return message.Kind() == 0x90 && message.Data2() > 0; }
}  // namespace

SampleAccurateRenderer::SampleAccurateRenderer(Synthesizer& synthesizer, std::int64_t staleFrames)
    : synthesizer_(synthesizer),
      blockFrames_(synthesizer.BlockFrames()),
      staleFrames_(staleFrames),
      pending_(static_cast<std::size_t>(kLargestPiece + 2 * blockFrames_) * kChannels) {}

void SampleAccurateRenderer::Render(std::int16_t* interleaved, int frames,
                                    MessageSource& messages) {
  while (frames > 0) {
    const int piece = std::min(frames, kLargestPiece);
    FillPending(piece, messages);
    for (int i = 0; i < piece * kChannels; ++i) interleaved[i] = ToSample(pending_[i]);
    pendingFrames_ -= piece;
    std::memmove(pending_.data(), pending_.data() + piece * kChannels,
                 static_cast<std::size_t>(pendingFrames_) * kChannels * sizeof(float));
    outputFrame_ += piece;
    interleaved += piece * kChannels;
    frames -= piece;
  }
}

void SampleAccurateRenderer::FillPending(int frames, MessageSource& messages) {
  // Audio up to here was rendered by an earlier call: a message for a frame before it is late.
  const std::int64_t firstFreeFrame = outputFrame_ + pendingFrames_;
  while (pendingFrames_ < frames) {
    const std::int64_t blockStart = outputFrame_ + pendingFrames_;
    const ScheduledMessage* next = messages.Next();
    if (!next || next->frame >= blockStart + blockFrames_) {
      if (!synthesizer_.IsSilent()) {
        RenderBlock();
      } else {
        // Nothing sounds until the next message: silence up to it, or to the end.
        std::int64_t silence = frames - pendingFrames_;
        if (next) silence = std::min(silence, next->frame - blockStart);
        AppendSilence(static_cast<int>(silence));
      }
      continue;
    }
    if (next->frame < firstFreeFrame) {
      ++lateMessages_;
      lastLateness_ = firstFreeFrame - next->frame;
      if (lastLateness_ > staleFrames_ && IsNoteOn(next->message)) {
        ++droppedMessages_;
        messages.Consume();
        continue;
      }
    }
    const std::int64_t ahead = next->frame - blockStart;
    if (ahead > 0) {
      if (synthesizer_.IsSilent()) {
        AppendSilence(static_cast<int>(ahead));
      } else if (2 * ahead >= blockFrames_) {
        RenderBlock();  // the next boundary is the nearer one
      }
    }
    synthesizer_.Apply(next->message);
    messages.Consume();
  }
}

void SampleAccurateRenderer::RenderBlock() {
  synthesizer_.RenderBlock(pending_.data() + pendingFrames_ * kChannels);
  pendingFrames_ += blockFrames_;
}

void SampleAccurateRenderer::AppendSilence(int frames) {
  std::fill_n(pending_.data() + pendingFrames_ * kChannels, frames * kChannels, 0.0f);
  pendingFrames_ += frames;
}

}  // namespace synth
