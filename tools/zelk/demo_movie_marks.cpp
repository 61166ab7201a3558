/*
 * Adds a time code track, two chapters and a title to a movie, in that order, stopping at the
 * first failure. The time code and the title go through methods of the host's movie object, the
 * chapters through direct QuickTime calls on the movie behind it. Inner steps report as text, with
 * an empty string for success; the file version turns that into a bool and an error, and works on
 * a sibling file until everything has succeeded.
 */
#include "demo_movie_marks.h"

#include <zelkqt/quicktime_calls.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "zelk/simhost/folder_items.h"
#include "zelk/simhost/movies.h"

namespace zelk::cli {
namespace {

namespace qt = zelkqt;
using simhost::Host;
using simhost::Nil;
using simhost::ObjectRef;
using simhost::Value;

// A text sample as QuickTime keeps one: the length, big-endian, then the text.
std::vector<char> TextSample(const std::string& text) {
  // "Opening" becomes 00 07 and seven letters, 9 bytes in all. Two bytes of length allow for at
  // most 65535 bytes of text.
  std::vector<char> bytes = {char(text.size() >> 8), char(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// Returns a new handle that the caller has to dispose of, or null when the allocation fails. A
// handle points to a pointer, hence the copy to *h.
qt::Handle HandleOf(qt::QuickTimeLibrary& q, const void* bytes, size_t size) {
  qt::Handle h = qt::NewHandle(q, int32_t(size));
  if (h != nullptr && size > 0) std::memcpy(*h, bytes, size);
  return h;
}

// A disabled text track of the chapter names, each sample lasting until the
// next chapter, with a 'chap' reference to it from the first video track.
std::string AddChapters(qt::QuickTimeLibrary& q, qt::Movie movie,
                        const std::vector<std::string>& names) {
  qt::Track video =
      qt::GetMovieIndTrackType(q, movie, 1, qt::VideoMediaType, qt::movieTrackMediaType);
  if (video == nullptr) return "the movie has no video track for chapters";
  const qt::TimeValue duration = qt::GetMovieDuration(q, movie);
  // Whole-number division: a duration of 601 gives two chapters of 300 and leaves the last unit
  // uncovered. `names` must not be empty, since its size is the divisor; fewer time units than
  // names gives 0 and is refused.
  const qt::TimeValue each = duration / qt::TimeValue(names.size());
  if (each <= 0) return "the movie is too short for chapters";
  qt::Track text = qt::NewMovieTrack(q, movie, 0, 0, 0);
  // The media takes the movie's time scale, so `each`, measured in movie time, serves unconverted
  // as the sample duration.
  qt::Media media = text ? qt::NewTrackMedia(q, text, qt::TextMediaType,
                                             qt::GetMovieTimeScale(q, movie), nullptr, 0)
                         : nullptr;
  if (media == nullptr) return "no chapter track";
  // The vector starts zeroed, so the fields not set below stay zero.
  std::vector<uint8_t> description(sizeof(qt::TextDescription));
  auto* d = reinterpret_cast<qt::TextDescription*>(description.data());
  d->descSize = int32_t(description.size());
  d->dataFormat = qt::TextMediaType;
  d->dataRefIndex = 1;
  qt::Handle desc = HandleOf(q, description.data(), description.size());
  // From here `status` carries the first error: later steps are skipped, while the handles are
  // still disposed of. One description handle serves all samples and is therefore freed only after
  // the loop.
  qt::OSErr status = qt::BeginMediaEdits(q, media);
  for (const std::string& name : names) {
    if (status != qt::noErr) break;
    const std::vector<char> sample = TextSample(name);
    qt::Handle h = HandleOf(q, sample.data(), sample.size());
    status = qt::AddMediaSample(q, media, h, 0, int32_t(sample.size()), each, desc, 1, 0, nullptr);
    if (h != nullptr) qt::DisposeHandle(q, h);
  }
  if (desc != nullptr) qt::DisposeHandle(q, desc);
  if (status == qt::noErr) status = qt::EndMediaEdits(q, media);
  // The inserted length is the sum of the sample durations; 0x10000 is a media rate of 1.0 in
  // 16.16 fixed point.
  if (status == qt::noErr)
    status = qt::InsertMediaIntoTrack(q, text, 0, 0, each * qt::TimeValue(names.size()), 0x10000);
  int32_t index = 0;
  if (status == qt::noErr)
    status = qt::AddTrackReference(q, video, text, qt::FourCC("chap"), &index);
  if (status != qt::noErr) return "chapters not added: status " + std::to_string(status);
  qt::SetTrackEnabled(q, text, false);  // chapters are listed, not drawn
  return "";
}

std::string Failed(const std::string& what, const Value& status) {
  return what + ": " + status.ToString();
}

}  // namespace

// A failure partway leaves the earlier marks on the movie in memory, so a caller should save only
// after an empty result.
std::string MarkDemoMovie(Host& host, const ObjectRef& movie, const std::string& title) {
  qt::QuickTimeLibrary* q = simhost::HostQuickTime(host);
  auto* m = static_cast<qt::Movie>(simhost::QuickTimeMovieOf(host, movie.get()));
  if (q == nullptr || m == nullptr) return "no QuickTime movie to mark";

  ObjectRef parameters = host.New("QTTimeCodeCreationParametersXKT");
  host.Set(parameters, "Hours", 1);
  host.Set(parameters, "SourceName", Value("zelk demo"));
  host.Set(parameters, "DisplayTimeCode", true);
  const Value added = host.Invoke(movie, "AddTimeCodeToMovieXKT", {parameters});
  if (added != Value(0)) return Failed("no time code track", added);

  if (std::string failed = AddChapters(*q, m, {"Opening", "Second half"}); !failed.empty())
    return failed;

  Value meta = host.Invoke(movie, "MetaDataXKT");
  if (!meta.IsObject()) return "no metadata";
  // The hex escape ends after A9 because 'n' is no hex digit, which leaves a four-byte type.
  const Value item = host.Invoke(meta.AsObject(), "AddItem",
                                 {"udta", "udta", Value(std::string("\xA9nam"), 0), title, 1});
  // Lasterror is read before Close so that it tells of AddItem; Close then runs whether or not the
  // item was added.
  const Value status = host.Get(meta.AsObject(), "Lasterror");
  host.Invoke(meta.AsObject(), "Close");
  if (!item.IsObject()) return Failed("no title", status);
  return "";
}

bool MarkDemoMovieFile(Host& host, const std::string& path, std::string& error) {
  if (host.FindClass("QTTimeCodeCreationParametersXKT") == nullptr) return true;
  // A name in the same directory lets the final rename replace the original without crossing file
  // systems.
  const std::string marked = path + ".marked";
  auto fail = [&](const std::string& why) {
    error = path + ": " + why;
    std::error_code ec;
    std::filesystem::remove(marked, ec);
    return false;
  };
  try {
    std::string opened;
    // `movie` lives only inside the try block, so this reference to the original file's movie is
    // gone before the rename.
    ObjectRef movie = simhost::OpenMovie(host, path, &opened);
    if (!movie) return fail(opened);
    if (std::string failed = MarkDemoMovie(host, movie, "Zelkon imaging plugins"); !failed.empty())
      return fail(failed);
    const Value saved =
        host.Invoke(movie, "SaveXKT", {simhost::MakeFolderItem(host, marked), true, false});
    if (saved != Value(0)) return fail(Failed("not saved", saved));
  } catch (const simhost::HostError& e) {
    return fail(e.what());
  }
  std::error_code ec;
  std::filesystem::rename(marked, path, ec);
  if (ec) return fail(ec.message());
  return true;
}

}  // namespace zelk::cli
