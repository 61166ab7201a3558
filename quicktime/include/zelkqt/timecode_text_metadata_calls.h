// Typed wrappers of the time code handler, font and metadata calls, in the
// manner of quicktime_calls.h (which includes this file): one dispatcher
// call each. Time code calls return the handler's status; metadata calls
// return an OSErr.
#pragma once

#include <zelkqt/quicktime_library.h>

namespace zelkqt {

// ---------------------------------------------------------------- time code handler
inline int32_t TCGetCurrentTimeCode(QuickTimeLibrary& qt, MediaHandler mh, int32_t* frame,
                                    TimeCodeDef* def, TimeCodeRecord* rec, UserData* source) {
  // The handler instance mh picks the component that gets the call, and the selector picks the
  // routine inside it. The status comes back at its full 32 bits, unlike the metadata wrappers
  // below, which narrow theirs to an OSErr. The frame, definition, record and source all come back
  // through the pointers.
  return qt.CallComponent(mh, timecode_calls::GetCurrentTimeCode, frame, def, rec, source);
}
inline int32_t TCGetTimeCodeAtTime(QuickTimeLibrary& qt, MediaHandler mh, TimeValue mediaTime,
                                   int32_t* frame, TimeCodeDef* def, TimeCodeRecord* rec,
                                   UserData* source) {
  // The time is in the media's own time scale, so a movie or track time must be converted before
  // it is passed here.
  return qt.CallComponent(mh, timecode_calls::GetTimeCodeAtTime, mediaTime, frame, def, rec,
                          source);
}
inline int32_t TCTimeCodeToString(QuickTimeLibrary& qt, MediaHandler mh, const TimeCodeDef* def,
                                  const TimeCodeRecord* rec, uint8_t* text256) {
  // The text is a length-prefixed string: one length byte and up to 255 characters, so the buffer
  // must hold 256 bytes. It is not null-terminated.
  return qt.CallComponent(mh, timecode_calls::TimeCodeToString, def, rec, text256);
}
inline int32_t TCTimeCodeToFrameNumber(QuickTimeLibrary& qt, MediaHandler mh,
                                       const TimeCodeDef* def, const TimeCodeRecord* rec,
                                       int32_t* frame) {
  // The definition supplies the counting rule, so the record means nothing without the one it
  // belongs to. At 30 frames a second without drop frame, 00:00:10:05 is frame 10 * 30 + 5 = 305.
  return qt.CallComponent(mh, timecode_calls::TimeCodeToFrameNumber, def, rec, frame);
}
inline int32_t TCFrameNumberToTimeCode(QuickTimeLibrary& qt, MediaHandler mh, int32_t frame,
                                       const TimeCodeDef* def, TimeCodeRecord* rec) {
  // The inverse of TCTimeCodeToFrameNumber, but the frame goes in first here, while there its
  // pointer comes last. With the same 30 frame definition, 305 gives back 00:00:10:05.
  return qt.CallComponent(mh, timecode_calls::FrameNumberToTimeCode, frame, def, rec);
}
inline int32_t TCGetSourceRef(QuickTimeLibrary& qt, MediaHandler mh, Handle description,
                              UserData* source) {
  // The source is written through a pointer here, while TCSetSourceRef takes the UserData itself.
  // The description is a Handle to the time code sample description, not a pointer to it.
  return qt.CallComponent(mh, timecode_calls::GetSourceRef, description, source);
}
inline int32_t TCSetSourceRef(QuickTimeLibrary& qt, MediaHandler mh, Handle description,
                              UserData source) {
  return qt.CallComponent(mh, timecode_calls::SetSourceRef, description, source);
}
inline int32_t TCSetTimeCodeFlags(QuickTimeLibrary& qt, MediaHandler mh, int32_t flags,
                                  int32_t mask) {
  // The mask selects the flag bits to change, and flags gives their new values. Flags 0 with mask
  // 1 clears bit 0 and leaves the others as they were.
  return qt.CallComponent(mh, timecode_calls::SetTimeCodeFlags, flags, mask);
}
inline int32_t TCGetTimeCodeFlags(QuickTimeLibrary& qt, MediaHandler mh, int32_t* flags) {
  return qt.CallComponent(mh, timecode_calls::GetTimeCodeFlags, flags);
}
inline int32_t TCSetDisplayOptions(QuickTimeLibrary& qt, MediaHandler mh,
                                   const TCTextOptions* options) {
  // The whole options record is passed, so to change one field, fill the record with
  // TCGetDisplayOptions first, edit it and pass it back.
  return qt.CallComponent(mh, timecode_calls::SetDisplayOptions, options);
}
inline int32_t TCGetDisplayOptions(QuickTimeLibrary& qt, MediaHandler mh, TCTextOptions* options) {
  return qt.CallComponent(mh, timecode_calls::GetDisplayOptions, options);
}

// ---------------------------------------------------------------- finding and placing tracks
inline Track GetMovieIndTrackType(QuickTimeLibrary& qt, Movie m, int32_t index, OSType type,
                                  int32_t flags) {
  // Called before asking whether QuickTime is bound: the call binds it.
  return Object<Track>(qt, qt.Call<selectors::GetMovieIndTrackType>(m, index, type, flags));
}
inline OSErr TranslateMatrix(QuickTimeLibrary& qt, MatrixRecord* m, Fixed dx, Fixed dy) {
  // The matrix is changed in place. Offsets are 16.16 fixed point, so a move by 10 units is 10 *
  // 65536 = 655360. The OSErr cast keeps the low 16 bits of the result as a signed number: a low
  // half of 0xFFCE reads as -50, whatever the upper half holds.
  return OSErr(qt.Call<selectors::TranslateMatrix>(m, dx, dy));
}

// ---------------------------------------------------------------- fonts
// The number of a font by its length-prefixed name; 0 (the system font) for
// a name the font manager does not know.
inline void GetFNum(QuickTimeLibrary& qt, const uint8_t* name, int16_t* number) {
  // There is no status to check. As 0 is also a real font number, a caller that must tell an
  // unknown name from the system font can pass the number to GetFontName and compare the names.
  qt.Call<selectors::GetFNum>(name, number);
}
inline void GetFontName(QuickTimeLibrary& qt, int16_t number, uint8_t* name256) {
  // The buffer needs 256 bytes for a length byte and up to 255 characters.
  qt.Call<selectors::GetFontName>(number, name256);
}
// Font, face and size are state of the current graphics port, so the right port must be set before
// these three calls. They affect later text drawing and measuring there.
inline void TextFont(QuickTimeLibrary& qt, int16_t number) { qt.Call<selectors::TextFont>(number); }
inline void TextFace(QuickTimeLibrary& qt, int16_t face) { qt.Call<selectors::TextFace>(face); }
inline void TextSize(QuickTimeLibrary& qt, int16_t size) { qt.Call<selectors::TextSize>(size); }
inline void GetFontInfo(QuickTimeLibrary& qt, FontInfo* info) {
  // Measures the current port's font, so TextFont, TextFace and TextSize must come first for the
  // numbers to match the text to be drawn.
  qt.Call<selectors::GetFontInfo>(info);
}

// ---------------------------------------------------------------- metadata
inline uint32_t ItemLow(QTMetaDataItem item) { return uint32_t(item); }
// A 64-bit item identifier passes through the dispatcher as two 32-bit arguments, low half first.
// Item 0x0000000200000005 goes as 5, then 2; swapping the halves would name a different item.
inline uint32_t ItemHigh(QTMetaDataItem item) { return uint32_t(item >> 32); }

inline OSErr QTCopyMovieMetaData(QuickTimeLibrary& qt, Movie m, QTMetaDataRef* out) {
  // The caller owns the reference it gets and must balance it with QTMetaDataRelease.
  return OSErr(qt.Call<selectors::QTCopyMovieMetaData>(m, out));
}
inline OSErr QTCopyTrackMetaData(QuickTimeLibrary& qt, Track t, QTMetaDataRef* out) {
  return OSErr(qt.Call<selectors::QTCopyTrackMetaData>(t, out));
}
inline QTMetaDataRef QTMetaDataRetain(QuickTimeLibrary& qt, QTMetaDataRef ref) {
  // The call is an argument of Object, so it has finished before Object runs, the same order that
  // GetMovieIndTrackType relies on. Each retain needs its own release.
  return Object<QTMetaDataRef>(qt, qt.Call<selectors::QTMetaDataRetain>(ref));
}
inline void QTMetaDataRelease(QuickTimeLibrary& qt, QTMetaDataRef ref) {
  qt.Call<selectors::QTMetaDataRelease>(ref);
}
inline OSErr QTMetaDataGetItemCountWithKey(QuickTimeLibrary& qt, QTMetaDataRef ref, OSType storage,
                                           OSType keyFormat, const void* key, uint32_t keySize,
                                           int32_t* count) {
  // The key is raw bytes read according to keyFormat, and keySize counts bytes: a four-character
  // code key has size 4.
  return OSErr(qt.Call<selectors::QTMetaDataGetItemCountWithKey>(ref, storage, keyFormat, key,
                                                                 keySize, count));
}
inline OSErr QTMetaDataGetNextItem(QuickTimeLibrary& qt, QTMetaDataRef ref, OSType storage,
                                   QTMetaDataItem current, OSType keyFormat, const void* key,
                                   uint32_t keySize, QTMetaDataItem* next) {
  // The current item goes in as two halves, but next points to a whole 64-bit item. To walk the
  // matches, pass each returned item back as current.
  return OSErr(qt.Call<selectors::QTMetaDataGetNextItem>(
      ref, storage, ItemLow(current), ItemHigh(current), keyFormat, key, keySize, next));
}
inline OSErr QTMetaDataAddItem(QuickTimeLibrary& qt, QTMetaDataRef ref, OSType storage,
                               OSType keyFormat, const void* key, uint32_t keySize,
                               const void* value, uint32_t valueSize, uint32_t dataType,
                               QTMetaDataItem* item) {
  return OSErr(qt.Call<selectors::QTMetaDataAddItem>(ref, storage, keyFormat, key, keySize, value,
                                                     valueSize, dataType, item));
}
inline OSErr QTMetaDataRemoveItem(QuickTimeLibrary& qt, QTMetaDataRef ref, QTMetaDataItem item) {
  // An item identifier belongs to the metadata reference it came from, so both must be passed as a
  // pair.
  return OSErr(qt.Call<selectors::QTMetaDataRemoveItem>(ref, ItemLow(item), ItemHigh(item)));
}
inline OSErr QTMetaDataRemoveItemsWithKey(QuickTimeLibrary& qt, QTMetaDataRef ref, OSType storage,
                                          OSType keyFormat, const void* key, uint32_t keySize) {
  return OSErr(
      qt.Call<selectors::QTMetaDataRemoveItemsWithKey>(ref, storage, keyFormat, key, keySize));
}
inline OSErr QTMetaDataSetItem(QuickTimeLibrary& qt, QTMetaDataRef ref, QTMetaDataItem item,
                               const void* value, uint32_t valueSize, uint32_t dataType) {
  // Replaces the value and data type of an existing item, with valueSize in bytes. The item is
  // found by identifier, so no key is given.
  return OSErr(qt.Call<selectors::QTMetaDataSetItem>(ref, ItemLow(item), ItemHigh(item), value,
                                                     valueSize, dataType));
}
inline OSErr QTMetaDataGetItemValue(QuickTimeLibrary& qt, QTMetaDataRef ref, QTMetaDataItem item,
                                    void* value, uint32_t bufferSize, uint32_t* size) {
  // With a null value and a bufferSize of 0 the call reports just the size, so a caller can
  // allocate that many bytes and call again.
  return OSErr(qt.Call<selectors::QTMetaDataGetItemValue>(ref, ItemLow(item), ItemHigh(item), value,
                                                          bufferSize, size));
}
inline OSErr QTMetaDataGetPropertyInfo(QuickTimeLibrary& qt, QTMetaDataRef ref, OSType propClass,
                                       OSType id, OSType* type, uint32_t* size, uint32_t* flags) {
  return OSErr(
      qt.Call<selectors::QTMetaDataGetPropertyInfo>(ref, propClass, id, type, size, flags));
}
inline OSErr QTMetaDataGetProperty(QuickTimeLibrary& qt, QTMetaDataRef ref, OSType propClass,
                                   OSType id, uint32_t bufferSize, void* value, uint32_t* size) {
  // The buffer size comes before the buffer here, the reverse of QTMetaDataGetItemValue.
  // QTMetaDataGetPropertyInfo gives the size to allocate.
  return OSErr(
      qt.Call<selectors::QTMetaDataGetProperty>(ref, propClass, id, bufferSize, value, size));
}
inline OSErr QTMetaDataSetProperty(QuickTimeLibrary& qt, QTMetaDataRef ref, OSType propClass,
                                   OSType id, uint32_t size, const void* value) {
  return OSErr(qt.Call<selectors::QTMetaDataSetProperty>(ref, propClass, id, size, value));
}
inline OSErr QTMetaDataGetItemPropertyInfo(QuickTimeLibrary& qt, QTMetaDataRef ref,
                                           QTMetaDataItem item, OSType propClass, OSType id,
                                           OSType* type, uint32_t* size, uint32_t* flags) {
  // The item form of QTMetaDataGetPropertyInfo: the two item halves go between the reference and
  // the property class, and the rest keeps its order.
  return OSErr(qt.Call<selectors::QTMetaDataGetItemPropertyInfo>(ref, ItemLow(item), ItemHigh(item),
                                                                 propClass, id, type, size, flags));
}
inline OSErr QTMetaDataGetItemProperty(QuickTimeLibrary& qt, QTMetaDataRef ref, QTMetaDataItem item,
                                       OSType propClass, OSType id, uint32_t bufferSize,
                                       void* value, uint32_t* size) {
  return OSErr(qt.Call<selectors::QTMetaDataGetItemProperty>(
      ref, ItemLow(item), ItemHigh(item), propClass, id, bufferSize, value, size));
}
inline OSErr QTMetaDataSetItemProperty(QuickTimeLibrary& qt, QTMetaDataRef ref, QTMetaDataItem item,
                                       OSType propClass, OSType id, uint32_t size,
                                       const void* value) {
  // As in QTMetaDataSetProperty, the size precedes the value, while QTMetaDataSetItem takes the
  // value first.
  return OSErr(qt.Call<selectors::QTMetaDataSetItemProperty>(ref, ItemLow(item), ItemHigh(item),
                                                             propClass, id, size, value));
}

}  // namespace zelkqt
