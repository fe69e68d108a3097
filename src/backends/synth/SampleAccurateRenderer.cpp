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
}  // namespace

SampleAccurateRenderer::SampleAccurateRenderer(Synthesizer& synthesizer)
    : synthesizer_(synthesizer),
      blockFrames_(synthesizer.BlockFrames()),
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
      RenderBlock();
      continue;
    }
    if (next->frame < firstFreeFrame) ++lateMessages_;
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
