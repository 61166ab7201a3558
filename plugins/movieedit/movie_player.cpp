// The MoviePlayer extension: rate, editing and selection members acting on
// the control's movie controller, and the QuickTime VR members. Without a
// controller (or its movie, where one is needed) a member does nothing and
// answers 0, 0.0 or false.
#include <cmath>

#include "movieedit.h"

namespace movieedit {
namespace {

// Bit 21, tested and changed in the controller's flag words by PlayerVrToggleHotSpotNames.
constexpr int32_t kHotSpotNamesFlag = 0x200000;

// The host hands over its controller as a plain value; null means the player has none, and callers
// test for that.
qt::MovieController ControllerOf(Object self) {
  return reinterpret_cast<qt::MovieController>(CallHost<abi::GetMoviePlayerController>(self));
}

// The controller and its movie, both present, or nothing.
struct Playing {
  qt::MovieController controller = nullptr;
  qt::Movie movie = nullptr;
  // Testing the movie is enough, because PlayingOf asks for a movie only once it has a controller.
  explicit operator bool() const { return movie != nullptr; }
};
// Looked up afresh on each call and not kept, so a member works with whatever controller and movie
// the player has at that moment.
Playing PlayingOf(Object self) {
  qt::MovieController controller = ControllerOf(self);
  if (controller == nullptr) return {};
  return {controller, qt::MCGetIndMovie(QuickTime(), controller, 0)};
}

// Reads the selection's begin or duration, depending on the action, and turns it into seconds
// using the scale in the same record: 900 units at scale 600 give 1.5. It needs only the
// controller, not the movie.
double SelectionPart(Object self, int16_t action) {
  qt::MovieController controller = ControllerOf(self);
  if (controller == nullptr) return 0.0;
  qt::TimeRecord record{};
  qt::MCDoAction(QuickTime(), controller, action, &record);
  // The record starts zeroed, so if the controller fills nothing in, the scale is 0 and the answer
  // is 0.0 instead of a division by zero.
  return record.scale != 0 ? double(record.valueLow) / record.scale : 0.0;
}

// Counterpart of SelectionPart. Negative seconds count as 0 and fractions of a unit are dropped:
// 1.5 seconds at scale 600 becomes 900 units. Scale and time base both come from the controller's
// movie, so the record is in that movie's own time.
void SetSelectionPart(Object self, int16_t action, double seconds) {
  const Playing p = PlayingOf(self);
  if (!p) return;
  const qt::TimeScale scale = qt::GetMovieTimeScale(QuickTime(), p.movie);
  qt::TimeRecord record{};
  record.valueLow = uint32_t(ToUnits(seconds < 0 ? 0.0 : seconds, scale));
  record.scale = scale;
  record.base = qt::GetMovieTimeBase(QuickTime(), p.movie);
  qt::MCDoAction(QuickTime(), p.controller, action, &record);
}

// QuickTime VR, reached through entries that are never bound to it: each
// answers as a missing QuickTime VR does (no instance, error -30555).
struct VrEntries {
  void* (*instanceOfMovie)(qt::Movie) = [](qt::Movie) -> void* { return nullptr; };
  int32_t (*setInteractionProperty)(void*, int32_t, int32_t) = [](void*, int32_t, int32_t) {
    return -30555;
  };
};
const VrEntries& Vr() {
  static const VrEntries entries;
  return entries;
}
// Null stands both for a player without a movie and for a movie without a VR instance; with the
// entries above it is the answer for each movie.
void* VrInstance(Object self) {
  const Playing p = PlayingOf(self);
  return p ? Vr().instanceOfMovie(p.movie) : nullptr;
}

void SetInteractionSpeed(Object self, int32_t property, int32_t speed) {
  void* vr = VrInstance(self);
  if (vr == nullptr) return;
  Vr().setInteractionProperty(vr, property, speed <= 0 ? 1 : speed > 10 ? 10 : speed);
}

}  // namespace

// ---------------------------------------------------------------- controller members

double PlayerRate(Object self, int32_t) {
  // QuickTime rates are signed 16.16 fixed point: 65536 is normal speed (1.0), 32768 is 0.5, and
  // negative values play backwards.
  const Playing p = PlayingOf(self);
  return p ? qt::GetMovieRate(QuickTime(), p.movie) / 65536.0 : 0.0;
}
// Changes the speed only while the controller reports the movie as playing. Setting a nonzero rate
// on a stopped movie would start it, so a stopped one is left alone.
void SetPlayerRate(Object self, int32_t, double rate) {
  const Playing p = PlayingOf(self);
  if (!p) return;
  int32_t flags = 0;
  qt::MCGetControllerInfo(QuickTime(), p.controller, &flags);
  // Converted in floating point first so the range can be tested before the cast to 32 bits: 1.5
  // becomes 98304 and passes, 32768.0 becomes 2147483648 and is refused.
  const double fixed = std::trunc(rate * 65536.0);
  // A rate beyond 16.16 (or not a number) is no rate at all.
  if ((flags & qt::mcInfoIsPlaying) && std::fabs(fixed) < 2147483648.0)
    qt::SetMovieRate(QuickTime(), p.movie, qt::Fixed(fixed));
}

bool PlayerEditingEnabled(Object self, int32_t) {
  const Playing p = PlayingOf(self);
  if (!p) return false;
  int32_t flags = 0;
  qt::MCGetControllerInfo(QuickTime(), p.controller, &flags);
  return (flags & qt::mcInfoEditingEnabled) != 0;
}
void SetPlayerEditingEnabled(Object self, int32_t, bool enabled) {
  if (const Playing p = PlayingOf(self)) qt::MCEnableEditing(QuickTime(), p.controller, enabled);
}

double PlayerSelStart(Object self, int32_t) {
  return SelectionPart(self, qt::mcActionGetSelectionBegin);
}
void SetPlayerSelStart(Object self, int32_t, double seconds) {
  SetSelectionPart(self, qt::mcActionSetSelectionBegin, seconds);
}
double PlayerSelLength(Object self, int32_t) {
  return SelectionPart(self, qt::mcActionGetSelectionDuration);
}
void SetPlayerSelLength(Object self, int32_t, double seconds) {
  SetSelectionPart(self, qt::mcActionSetSelectionDuration, seconds);
}

bool PlayerPlaySelection(Object self, int32_t) {
  const Playing p = PlayingOf(self);
  if (!p) return false;
  // The controller answers this action with a one-byte Boolean written through the pointer, so the
  // variable must be exactly that wide.
  uint8_t on = 0;
  qt::MCDoAction(QuickTime(), p.controller, qt::mcActionGetPlaySelection, &on);
  return on != 0;
}
void SetPlayerPlaySelection(Object self, int32_t, bool on) {
  // Setting takes the value itself as the parameter, where the matching get action takes a
  // pointer.
  if (const Playing p = PlayingOf(self))
    qt::MCDoActionWithValue(QuickTime(), p.controller, qt::mcActionSetPlaySelection, on ? 1 : 0);
}

// Removes the selection without touching the clipboard, unlike PlayerCut.
void PlayerClear(Object self) {
  if (const Playing p = PlayingOf(self)) qt::MCClear(QuickTime(), p.controller);
}
void PlayerCopy(Object self) {
  const Playing p = PlayingOf(self);
  if (!p) return;
  // The controller returns a new movie that belongs to this routine; null means there is nothing
  // to put on the clipboard.
  if (qt::Movie copied = qt::MCCopy(QuickTime(), p.controller)) {
    qt::PutMovieOnScrap(QuickTime(), copied, 0);
    qt::DisposeMovie(QuickTime(), copied);  // the clipboard holds its own copy
  }
}
void PlayerCut(Object self) {
  const Playing p = PlayingOf(self);
  if (!p) return;
  if (qt::Movie cut = qt::MCCut(QuickTime(), p.controller)) {
    // The cut piece must reach the clipboard before it is disposed of, as in PlayerCopy.
    qt::PutMovieOnScrap(QuickTime(), cut, 0);
    qt::DisposeMovie(QuickTime(), cut);
  }
}
void PlayerPaste(Object self) {
  // A null source movie makes the controller paste from the clipboard, where PlayerCopy and
  // PlayerCut put theirs.
  if (const Playing p = PlayingOf(self)) qt::MCPaste(QuickTime(), p.controller, nullptr);
}
// The reverse of PlayerClear: the selection stays and the rest of the movie goes.
void PlayerTrim(Object self) {
  if (const Playing p = PlayingOf(self)) qt::MCTrim(QuickTime(), p.controller);
}
void PlayerUndo(Object self) {
  if (const Playing p = PlayingOf(self)) qt::MCUndo(QuickTime(), p.controller);
}

// ---------------------------------------------------------------- QuickTime VR members

// The speeds are clamped to 1..10 before QuickTime VR is asked; the other
// VR members answer as a missing QuickTime VR does (see movieedit.h).
void SetPlayerPanTiltSpeed(Object self, int32_t, int32_t speed) {
  SetInteractionSpeed(self, 3, speed);
}
void SetPlayerZoomSpeed(Object self, int32_t, int32_t speed) {
  SetInteractionSpeed(self, 4, speed);
}
void PlayerVrToggleHotSpotNames(Object self) {
  const Playing p = PlayingOf(self);
  if (!p || VrInstance(self) == nullptr) return;
  // The action reads its parameter as well as writing it: with this bit set on entry it returns
  // the extended flags, and with the zero used below, the plain ones.
  int32_t extended = qt::mcFlagsUseExtendedFlags;
  qt::MCDoAction(QuickTime(), p.controller, qt::mcActionGetFlags, &extended);
  int32_t flags = 0;
  qt::MCDoAction(QuickTime(), p.controller, qt::mcActionGetFlags, &flags);
  // The new state is the opposite of the bit in the plain flags.
  const bool on = (flags & kHotSpotNamesFlag) == 0;
  // The extended word gets the bit whichever way the toggle goes; only the plain word written next
  // carries on or off.
  qt::MCDoActionWithValue(QuickTime(), p.controller, qt::mcActionSetFlags,
                          qt::mcFlagsUseExtendedFlags | extended | kHotSpotNamesFlag);
  // Plain flags of 0x1 become 0x200001, and 0x200001 goes back to 0x1. The mask keeps the top bit,
  // which marks extended flags, out of this write.
  const int32_t plain = on ? flags | kHotSpotNamesFlag : flags & ~kHotSpotNamesFlag;
  qt::MCDoActionWithValue(QuickTime(), p.controller, qt::mcActionSetFlags, plain & 0x7FFFFFFF);
}

}  // namespace movieedit
