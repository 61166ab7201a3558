/*
 * Lets callers play, select in and edit a movie through a controller component that holds only the
 * movie's id. Creating one registers it in the shared component table under a new id, and
 * disposing of it erases that entry. Component calls arrive at Call, which checks that the movie
 * still exists and then does the work by dispatching ordinary movie selectors. Calls that change
 * the movie's content go through Edit, which saves the edit state that a later Undo swaps back in.
 */
#include "controllers/controller_calls.h"

#include <algorithm>

#include "images/image_objects.h"

namespace zelkqt::standin {
namespace {

// Movie calls made on the controller's behalf.
template <typename... Words>
int32_t MovieCall(Selector s, Words... words) {
  return Dispatch(s, {uint32_t(words)...});
}

class MovieController : public Component {
 public:
  explicit MovieController(uint32_t movie) : movie_(movie) {}
  // The saved edit state belongs to the controller and goes with it; the movie does not, and is
  // left alone.
  ~MovieController() override { DropUndo(); }

  // A range test, so it relies on DoAction having the lowest and Undo the highest value of the
  // calls handled in Call.
  bool Implements(int16_t what) const override {
    return what >= int16_t(ControllerCall::DoAction) && what <= int16_t(ControllerCall::Undo);
  }

  int32_t Call(int16_t what, const ComponentParameters& b) override {
    // Everything but asking for the movie needs the movie alive.
    if (FindMovie(movie_) == nullptr) {
      // Calls answering a movie answer none.
      bool answersMovie = ControllerCall(what) == ControllerCall::GetIndMovie ||
                          ControllerCall(what) == ControllerCall::Copy ||
                          ControllerCall(what) == ControllerCall::Cut;
      return answersMovie ? FailAnswering(invalidMovie, 0) : Fail(invalidMovie);
    }
    switch (ControllerCall(what)) {
      case ControllerCall::DoAction:
        return DoAction(int16_t(Param(b, 0)), b);
      case ControllerCall::GetControllerInfo:
        Put(ParamPointer<int32_t>(b, 0), Info());
        return noErr;
      case ControllerCall::EnableEditing:
        editing_ = Param(b, 0) != 0;
        return noErr;
      case ControllerCall::GetIndMovie:
        // Only index 0 names a movie; any other index answers 0.
        return Param(b, 0) == 0 ? int32_t(movie_) : 0;
      case ControllerCall::Clear:
        return Edit([this] { return MovieCall(Selector::ClearMovieSelection, movie_); });
      case ControllerCall::Copy:
        // Copying leaves the movie unchanged, so it skips Edit and the current undo state
        // survives.
        return editing_ ? MovieCall(Selector::CopyMovieSelection, movie_) : 0;
      case ControllerCall::Cut: {
        int32_t cut = 0;
        // Edit returns a status but Cut must answer a movie, so the lambda hands the movie out
        // through cut. With editing off the lambda never runs and the answer stays 0.
        Edit([&] {
          cut = MovieCall(Selector::CutMovieSelection, movie_);
          return LastError();
        });
        return cut;
      }
      case ControllerCall::Paste:
        return Edit([this, &b] { return Paste(uint32_t(Param(b, 0))); });
      case ControllerCall::Trim:
        return Edit([this] { return Trim(); });
      case ControllerCall::Undo:
        return Undo();
    }
    return badComponentSelector;
  }

 private:
  int32_t Info() const {
    int32_t flags = 0;
    // Any nonzero rate counts as playing, including a negative one.
    if (MovieCall(Selector::GetMovieRate, movie_) != 0) flags |= mcInfoIsPlaying;
    if (editing_) flags |= mcInfoEditingEnabled;
    return flags;
  }

  // A time record in the movie's scale.
  TimeRecord Record(TimeValue value) const {
    TimeRecord r{};
    r.valueLow = uint32_t(value);
    r.scale = MovieCall(Selector::GetMovieTimeScale, movie_);
    r.base = AsHandle<TimeBaseObject>(uint32_t(MovieCall(Selector::GetMovieTimeBase, movie_)));
    return r;
  }
  // A time record's value in the movie's scale; nullopt for one that has none.
  std::optional<TimeValue> MovieTime(const TimeRecord* r) const {
    if (r == nullptr || r->scale <= 0) return std::nullopt;
    int64_t value = int64_t(uint64_t(uint32_t(r->valueHigh)) << 32 | r->valueLow);
    int64_t scale = MovieCall(Selector::GetMovieTimeScale, movie_);
    int64_t converted = value * scale / r->scale;
    return TimeValue(std::clamp<int64_t>(converted, 0, INT32_MAX));
  }

  std::pair<TimeValue, TimeValue> Selection() const {
    TimeValue start = 0, duration = 0;
    MovieCall(Selector::GetMovieSelection, movie_, uintptr_t(&start), uintptr_t(&duration));
    return {start, duration};
  }

  int32_t DoAction(int16_t action, const ComponentParameters& b) {
    const int32_t param = Param(b, 1);
    // Read before the switch because setting one half of the selection must keep the other: with
    // start 100 and duration 50, setting the beginning to 200 gives 200 and 50.
    auto [start, duration] = Selection();
    switch (action) {
      case mcActionPlay:
        return MovieCall(Selector::SetMovieRate, movie_, param);
      case mcActionSetSelectionBegin:
      case mcActionSetSelectionDuration: {
        auto value = MovieTime(ParamPointer<const TimeRecord>(b, 1));
        if (!value) return paramErr;
        if (action == mcActionSetSelectionBegin) start = *value;
        if (action == mcActionSetSelectionDuration) duration = *value;
        MovieCall(Selector::SetMovieSelection, movie_, start, duration);
        // While only the selection plays, the active segment has to follow each change to it.
        if (playSelection_) MovieCall(Selector::SetMovieActiveSegment, movie_, start, duration);
        return noErr;
      }
      case mcActionGetSelectionBegin:
      case mcActionGetSelectionDuration:
        if (auto* r = ParamPointer<TimeRecord>(b, 1))
          *r = Record(action == mcActionGetSelectionBegin ? start : duration);
        return noErr;
      case mcActionSetPlaySelection:
        playSelection_ = param != 0;
        // Playing the selection plays only that segment of the movie.
        if (playSelection_) {
          MovieCall(Selector::SetMovieActiveSegment, movie_, start, duration);
        } else {
          // A start of -1 makes the whole movie active again.
          MovieCall(Selector::SetMovieActiveSegment, movie_, -1, 0);
        }
        return noErr;
      case mcActionGetPlaySelection:
        Put(ParamPointer<uint8_t>(b, 1), uint8_t(playSelection_ ? 1 : 0));
        return noErr;
      case mcActionSetFlags:
        // One action sets either of two flag words. The extended bit picks the word, and the mask
        // clears the top bit before the extended word is stored.
        if (param & mcFlagsUseExtendedFlags) {
          extendedFlags_ = param & 0x7FFFFFFF;
        } else {
          flags_ = param;
        }
        return noErr;
      case mcActionGetFlags:
        // The caller's word is input as well as output: it must hold mcFlagsUseExtendedFlags on
        // entry to get the extended word, and any other value gets the ordinary one.
        if (auto* p = ParamPointer<int32_t>(b, 1))
          *p = *p == mcFlagsUseExtendedFlags ? extendedFlags_ : flags_;
        return noErr;
      default:
        return noErr;  // actions a controller does not take are ignored
    }
  }

  // An edit, when editing is enabled, that Undo can take back.
  template <typename EditFunction>
  int32_t Edit(EditFunction edit) {
    if (!editing_) return Fail(paramErr);
    uint32_t before = uint32_t(MovieCall(Selector::NewMovieEditState, movie_));
    int32_t status = edit();
    DropUndo();
    undo_ = before;
    return status;
  }

  // A source of 0 means the scrap, which is first turned into a temporary movie that must be
  // disposed of here. The paste's error is read before that disposal so the later call cannot
  // replace it.
  int32_t Paste(uint32_t source) {
    if (source != 0) return MovieCall(Selector::PasteMovieSelection, movie_, source);
    uint32_t scrap = uint32_t(MovieCall(Selector::NewMovieFromScrap, 0));
    if (scrap == 0) return Fail(scrapNoTypeErr);
    MovieCall(Selector::PasteMovieSelection, movie_, scrap);
    OSErr status = LastError();
    MovieCall(Selector::DisposeMovie, scrap);
    return Fail(status);
  }

  // Keeps only the selection.
  int32_t Trim() {
    auto [start, duration] = Selection();
    if (duration <= 0) return noErr;
    TimeValue total = MovieCall(Selector::GetMovieDuration, movie_);
    if (start + duration < total)
      MovieCall(Selector::DeleteMovieSegment, movie_, start + duration, total - start - duration);
    if (start > 0) MovieCall(Selector::DeleteMovieSegment, movie_, 0, start);
    MovieCall(Selector::SetMovieSelection, movie_, 0, duration);
    return noErr;
  }

  // Takes back the last edit; a second Undo puts it back.
  int32_t Undo() {
    if (!editing_ || undo_ == 0) return Fail(paramErr);
    // The current state is captured before the old one is applied, then takes its place in undo_;
    // this swap is what makes the next Undo a redo. The old state can be dropped only after
    // UseMovieEditState has used it.
    uint32_t now = uint32_t(MovieCall(Selector::NewMovieEditState, movie_));
    int32_t status = MovieCall(Selector::UseMovieEditState, movie_, undo_);
    DropUndo();
    undo_ = now;
    return status;
  }

  // Zero means no saved state, so resetting the field makes a repeated call harmless.
  void DropUndo() {
    if (undo_ != 0) MovieCall(Selector::DisposeMovieEditState, undo_);
    undo_ = 0;
  }

  // Kept as an id and looked up on each component call, so the movie may be disposed of before its
  // controller.
  uint32_t movie_;
  bool editing_ = false;
  bool playSelection_ = false;
  int32_t flags_ = 0;
  int32_t extendedFlags_ = 0;
  uint32_t undo_ = 0;  // edit state before the last edit
};

// Answers the new controller's id, or 0 when the first argument is not a live movie.
int32_t DoNewMovieController(const Args& a) {
  if (a.MovieAt(0) == nullptr) return FailAnswering(invalidMovie, 0);
  uint32_t id = NewId();
  AllImageObjects().components.emplace(id, std::make_unique<MovieController>(a.UInt32At(0)));
  return int32_t(id);
}

// The cast refuses ids that belong to another kind of component. Erasing the entry destroys the
// controller, whose destructor releases its undo state.
int32_t DoDisposeMovieController(const Args& a) {
  auto& components = AllImageObjects().components;
  auto it = components.find(a.UInt32At(0));
  if (it == components.end() || dynamic_cast<MovieController*>(it->second.get()) == nullptr)
    return Fail(invalidComponentID);
  components.erase(it);
  return noErr;
}

}  // namespace

std::span<const Call> ControllerCalls() {
  // Static, so the returned span stays valid after the function returns.
  static const Call calls[] = {
      {Selector::NewMovieController, DoNewMovieController},
      {Selector::DisposeMovieController, DoDisposeMovieController},
  };
  return calls;
}

}  // namespace zelkqt::standin
