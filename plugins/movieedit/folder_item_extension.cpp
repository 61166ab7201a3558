// The FolderItem extension: CreateMovie and OpenEditableMovie make an
// EditableMovie of the file the item names.
#include "movieedit.h"

namespace movieedit {
namespace {

// The file the item names, as QuickTime locates files, from its path in
// the encoding of the System font (the files a movie is made or opened
// in); false when any step fails.
bool SystemFileLocationOf(Object item, qt::FSSpec* location) {
  HostString path = CallHost<abi::PathFromFolderItem>(item);
  if (path == nullptr) return false;
  HostString native = CallHost<abi::ConvertString>(path, CallHost<abi::GetFontEncoding>("System"));
  const char* text = CallHost<abi::StringGetCString>(native);
  const bool named =
      text != nullptr && qt::NativePathNameToFSSpec(QuickTime(), text, location, 0) == qt::noErr;
  CallHost<abi::UnlockString>(native);
  CallHost<abi::UnlockString>(path);
  return named;
}

// A new EditableMovie owning `movie` and `fileRef`; when no instance can be
// made both are released and nil comes back.
Object Wrap(qt::Movie movie, int16_t fileRef, bool created) {
  Object self = CallHost<abi::NewInstance>("editableMovie");
  if (self == nullptr) {
    qt::DisposeMovie(QuickTime(), movie);
    if (fileRef != 0) qt::CloseMovieFile(QuickTime(), fileRef);
    return nullptr;
  }
  EditableMovieData& data = MovieData(self);
  data.movie = movie;
  data.fileRef = fileRef;
  data.changed = created;
  data.newMovie = created;
  data.saveOnClose = 1;
  CallHost<abi::SetMovieMovie>(self, movie);
  return self;
}

}  // namespace

Object CreateMovie(Object item) {
  if (item == nullptr || !CallHost<abi::EnterMovies>()) return nullptr;
  qt::FSSpec location{};
  if (!SystemFileLocationOf(item, &location)) return nullptr;
  int16_t fileRef = 0;
  qt::Movie movie = nullptr;
  const uint32_t flags =
      qt::createMovieFileDeleteCurFile | qt::createMovieFileDontCreateResFile | qt::newMovieActive;
  if (qt::CreateMovieFile(QuickTime(), &location, qt::FourCC("TVOD"), 0, flags, &fileRef, &movie) !=
          qt::noErr ||
      movie == nullptr) {
    if (fileRef != 0) qt::CloseMovieFile(QuickTime(), fileRef);
    return nullptr;
  }
  return Wrap(movie, fileRef, true);
}

Object OpenEditableMovie(Object item) {
  if (item == nullptr || !CallHost<abi::EnterMovies>()) return nullptr;
  qt::FSSpec location{};
  if (!SystemFileLocationOf(item, &location)) return nullptr;
  int16_t fileRef = 0;
  if (qt::OpenMovieFile(QuickTime(), &location, &fileRef, qt::fsRdWrPerm) != qt::noErr) {
    if (fileRef != 0) qt::CloseMovieFile(QuickTime(), fileRef);
    return nullptr;
  }
  qt::Movie movie = nullptr;
  int16_t resourceId = 0;
  if (qt::NewMovieFromFile(QuickTime(), &movie, fileRef, &resourceId, nullptr,
                           int16_t(qt::newMovieActive), nullptr) != qt::noErr ||
      movie == nullptr) {
    if (movie != nullptr) qt::DisposeMovie(QuickTime(), movie);
    if (fileRef != 0) qt::CloseMovieFile(QuickTime(), fileRef);
    return nullptr;
  }
  return Wrap(movie, fileRef, false);
}

}  // namespace movieedit
