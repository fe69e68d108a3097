// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the synthesizer into a stream of frames with each message at its own frame, and lets
// a message land in audio already rendered.
//
// FluidSynth starts a note only at the boundary of one of its blocks. While no voice sounds,
// its output is silence, so the renderer may hold it back by inserting silence until a block
// boundary falls exactly on the frame of the next message; while voices sound, a message goes
// to the nearest block boundary instead. Silence costs nothing: while no voice sounds, the
// synthesizer is not run at all.
//
// An output that keeps audio well ahead of what is heard (a sound server's stream) has usually
// rendered past the frame of a message that arrives. FluidSynth cannot go back, but from a
// moment at which no voice sounded, the same messages render the same audio: the renderer
// keeps the messages since the last such moment and renders them again from there with the new
// one among them, and the output writes the audio anew from the frame that changed. A note-off
// for a note that does not sound changes nothing and is dropped. Where the synthesizer has not
// been silent for long, or other messages than notes have come since, a note-on is rendered
// alone by a second synthesizer, the soloist, from exactly its frame until it has died away,
// and added to the audio: to what is rendered already and to every later render of those
// frames. A note-off within such a note renders it alone again, cut where the note-off falls.
// Any other note-off that cannot take effect at its frame is dropped (a second late, it would
// cut a later note of its key), and a message other than a note takes effect at the first frame
// not yet rendered.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include "backends/common/ShortMessage.h"
#include "backends/synth/Synthesizer.h"

namespace synth {

class PhraseRenderer {
 public:
  static constexpr std::int64_t kUnchanged = std::numeric_limits<std::int64_t>::max();

  // Audio is rendered again from a silent moment at most `longestReplay` frames back. The
  // soloist, made from the same soundfont at the same rate, renders the notes that cannot be;
  // without one, they come in late.
  PhraseRenderer(Synthesizer& synthesizer, std::int64_t longestReplay, Synthesizer* soloist = nullptr);

  // Places `message` at `frame`, which lies at or after the oldest frame not forgotten.
  // Returns the first frame whose audio may differ from what Read gave for it, or kUnchanged.
  std::int64_t Place(std::int64_t frame, const backends::ShortMessage& message);
  // After a Place that changed audio already rendered: one past the last frame it changed.
  // From there on what Read gave still holds, so an output need write only up to here.
  std::int64_t ChangeEnd() const { return changeEnd_; }

  // The audio of frames [from, from + frames), 16-bit interleaved stereo, rendered as needed.
  void Read(std::int64_t from, int frames, std::int16_t* interleaved);

  // No message or read will come for a frame before `frame` any more.
  void Forget(std::int64_t frame);

  // Silences every voice and starts the stream again at frame 0 (a new audio stream).
  void Restart();

  // The frame up to which audio has been rendered.
  std::int64_t RenderedEnd() const { return renderedEnd_; }
  // Whether a voice sounds at the end of what has been rendered.
  bool Sounding() const;

  // Messages that could not take effect at their frame any more.
  std::uint64_t LateMessages() const { return lateMessages_; }
  // Times audio already rendered was rendered again for a message that came into it.
  std::uint64_t Replays() const { return replays_; }
  // Note-ons rendered alone and added, and note-offs dropped, as no replay could take them.
  std::uint64_t SoloedNotes() const { return soloedNotes_; }
  std::uint64_t DroppedNoteOffs() const { return droppedNoteOffs_; }

 private:
  static constexpr int kChannels = 2;
  struct Placed {
    std::int64_t frame;
    backends::ShortMessage message;
  };
  // A frame at which no voice sounded, and how many of the kept messages had taken effect.
  struct Silence {
    std::int64_t frame;
    std::size_t applied;
  };

  // A note rendered alone from `start` on, added to every render of the frames it covers.
  struct Overlay {
    std::int64_t start;
    backends::ShortMessage noteOn;
    std::vector<float> audio;  // interleaved stereo
    std::int64_t End() const { return start + static_cast<std::int64_t>(audio.size() / kChannels); }
  };

  void RenderTo(std::int64_t frame);
  void RenderBlock();
  void AppendSilence(std::int64_t frames);
  void Append(const float* interleaved, std::int64_t frames);
  void Apply();
  std::size_t InsertionPoint(std::int64_t frame) const;
  // The latest silent moment at or before `frame` from which a replay may start, if any.
  std::optional<Silence> ReplayStart(std::int64_t frame) const;
  bool NoteOffChangesNothing(const backends::ShortMessage& message, const Silence& from, std::int64_t frame) const;
  void Replay(const Silence& from, std::int64_t until);
  // One past the last frame of [from, until) whose audio is not `before` (the audio of those
  // frames as it was), or `from` if none.
  std::int64_t EndOfDifference(std::int64_t from, std::int64_t until) const;
  // What the soloist renders of `noteOn` alone until it dies away, with `noteOff` (if any)
  // `noteOffAfter` frames after it.
  void Solo(const backends::ShortMessage& noteOn, std::int64_t noteOffAfter, const backends::ShortMessage* noteOff,
            std::vector<float>& audio);
  std::int64_t PlaceSolo(std::int64_t frame, const backends::ShortMessage& noteOn);
  // The overlaid note that a note-off of its key at `frame` ends, if any.
  Overlay* OverlaidNote(std::int64_t frame, const backends::ShortMessage& noteOff);
  std::int64_t CutOverlay(Overlay& overlay, std::int64_t frame, const backends::ShortMessage& noteOff);
  // Adds `sign` times the overlay's audio to the rendered frames of [from, until).
  void AddOverlay(const Overlay& overlay, std::int64_t from, std::int64_t until, float sign);
  void AddOverlays(std::int64_t from, std::int64_t until);

  Synthesizer& synthesizer_;
  Synthesizer* const soloist_;
  const int blockFrames_;
  const std::int64_t longestReplay_;
  std::vector<float> block_;
  // Rendered audio of frames [audioStart_, renderedEnd_), interleaved stereo.
  std::vector<float> audio_;
  std::int64_t audioStart_ = 0;
  std::int64_t renderedEnd_ = 0;
  // The messages since the oldest silent moment kept, by frame; the first applied_ have taken
  // effect. (Message indices below count from that moment.)
  std::deque<Placed> messages_;
  std::size_t applied_ = 0;
  std::deque<Silence> silences_;
  std::uint64_t lateMessages_ = 0;
  std::uint64_t replays_ = 0;
  std::deque<Overlay> overlays_;
  std::uint64_t soloedNotes_ = 0;
  std::uint64_t droppedNoteOffs_ = 0;
  std::vector<float> solo_;  // kept between places, like before_
  std::int64_t changeEnd_ = 0;
  std::vector<float> before_;  // kept between places, so that the audio thread seldom allocates
};

}  // namespace synth
