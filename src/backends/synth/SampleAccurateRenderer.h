// Fills audio buffers from the synthesizer, starting each message at the frame it belongs to
// rather than at the start of a buffer or of the synthesizer's block.
//
// FluidSynth starts a note only at the boundary of one of its blocks. While no voice sounds,
// its output is silence, so the renderer may hold it back by inserting silence until a block
// boundary falls exactly on the frame of the next message; while voices sound, a message
// goes to the nearest block boundary instead.
#pragma once

#include <cstdint>
#include <vector>

#include "backends/common/ShortMessage.h"
#include "backends/synth/Synthesizer.h"

namespace synth {

struct ScheduledMessage {
  std::int64_t frame;  // the stream frame at which it should sound
  backends::ShortMessage message;
};

// The messages waiting, oldest first, with frames that never decrease.
class MessageSource {
 public:
  virtual ~MessageSource() = default;
  // The oldest message, or null when none waits. Valid until Consume.
  virtual const ScheduledMessage* Next() = 0;
  virtual void Consume() = 0;
};

class SampleAccurateRenderer {
 public:
  explicit SampleAccurateRenderer(Synthesizer& synthesizer);

  // Fills `frames` interleaved stereo frames, the next ones of the stream, applying every
  // message whose frame comes before the end of what the synthesizer renders for them.
  void Render(std::int16_t* interleaved, int frames, MessageSource& messages);

  // Messages that came after the audio for their frame had been rendered; they sounded at
  // the first frame still free.
  std::uint64_t LateMessages() const { return lateMessages_; }

 private:
  void FillPending(int frames, MessageSource& messages);
  void RenderBlock();
  void AppendSilence(int frames);

  Synthesizer& synthesizer_;
  const int blockFrames_;
  // Rendered stereo frames not yet handed out, interleaved, the first at outputFrame_.
  std::vector<float> pending_;
  int pendingFrames_ = 0;
  std::int64_t outputFrame_ = 0;
  std::uint64_t lateMessages_ = 0;
};

}  // namespace synth
