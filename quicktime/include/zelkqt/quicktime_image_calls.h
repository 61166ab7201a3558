// Typed wrappers of the image compression, component, graphics exporter and
// movie controller calls (included at the end of quicktime_calls.h).
#pragma once

#include <zelkqt/quicktime_library.h>

namespace zelkqt {

// ---------------------------------------------------------------- codecs and sequences
inline OSErr GetCodecNameList(QuickTimeLibrary& qt, CodecNameSpecListPtr* list, int16_t showAll) {
  return OSErr(qt.Call<Selector::GetCodecNameList>(list, showAll));
}
inline OSErr DisposeCodecNameList(QuickTimeLibrary& qt, CodecNameSpecListPtr list) {
  return OSErr(qt.Call<Selector::DisposeCodecNameList>(list));
}
inline OSErr GetMaxCompressionSize(QuickTimeLibrary& qt, PixelBufferHandle source,
                                   const QDRect* rect, int16_t depth, CodecQ quality,
                                   CodecType type, CodecComponent codec, int32_t* size) {
  return OSErr(
      qt.Call<Selector::GetMaxCompressionSize>(source, rect, depth, quality, type, codec, size));
}
inline OSErr CompressSequenceBegin(QuickTimeLibrary& qt, ImageSequence* sequence,
                                   PixelBufferHandle source, PixelBufferHandle previous,
                                   const QDRect* sourceRect, const QDRect* previousRect,
                                   int16_t depth, CodecType type, CodecComponent codec,
                                   CodecQ spatialQuality, CodecQ temporalQuality,
                                   int32_t keyFrameRate, CTabHandle colours, CodecFlags flags,
                                   ImageDescriptionHandle description) {
  return OSErr(qt.Call<Selector::CompressSequenceBegin>(
      sequence, source, previous, sourceRect, previousRect, depth, type, codec, spatialQuality,
      temporalQuality, keyFrameRate, colours, flags, description));
}
inline OSErr CompressSequenceFrame(QuickTimeLibrary& qt, ImageSequence sequence,
                                   PixelBufferHandle source, const QDRect* sourceRect,
                                   CodecFlags flags, char* data, int32_t* size,
                                   uint8_t* similarity) {
  return OSErr(qt.Call<Selector::CompressSequenceFrame>(sequence, source, sourceRect, flags, data,
                                                        size, similarity, nullptr));
}
inline OSErr CDSequenceEnd(QuickTimeLibrary& qt, ImageSequence sequence) {
  return OSErr(qt.Call<Selector::CDSequenceEnd>(sequence));
}
inline OSErr DecompressImage(QuickTimeLibrary& qt, const char* data, int32_t size,
                             ImageDescriptionHandle description, PixelBufferHandle destination,
                             const QDRect* destinationRect, int16_t mode) {
  return OSErr(qt.Call<Selector::DecompressImage>(data, size, description, destination,
                                                  destinationRect, mode, nullptr));
}

// ---------------------------------------------------------------- pictures
inline OSErr PackedDibToPicture(QuickTimeLibrary& qt, HGLOBAL dib, PicHandle* picture) {
  return OSErr(qt.Call<Selector::PackedDibToPicture>(dib, picture));
}
inline OSErr DrawPicture(QuickTimeLibrary& qt, PicHandle picture, const QDRect* destination) {
  return OSErr(qt.Call<Selector::DrawPicture>(picture, destination));
}

// ---------------------------------------------------------------- components
inline ComponentInstance OpenDefaultComponent(QuickTimeLibrary& qt, OSType type, OSType subtype) {
  return qt.IsBound() || qt.Bind()
             ? reinterpret_cast<ComponentInstance>(
                   uintptr_t(uint32_t(qt.Call<Selector::OpenDefaultComponent>(type, subtype))))
             : nullptr;
}
inline OSErr CloseComponent(QuickTimeLibrary& qt, ComponentInstance instance) {
  return OSErr(qt.Call<Selector::CloseComponent>(instance));
}
// Whether the component answers `what`.
inline bool ComponentFunctionImplemented(QuickTimeLibrary& qt, ComponentInstance instance,
                                         int16_t what) {
  return qt.IsBound() && qt.CallComponent(instance, kComponentCanDoSelect, what) == 1;
}

// ---------------------------------------------------------------- standard compression
inline int32_t SCGetInfo(QuickTimeLibrary& qt, ComponentInstance ci, OSType type, void* info) {
  return qt.CallComponent(ci, int16_t(CompressionCall::GetInfo), type, info);
}
inline int32_t SCSetInfo(QuickTimeLibrary& qt, ComponentInstance ci, OSType type,
                         const void* info) {
  return qt.CallComponent(ci, int16_t(CompressionCall::SetInfo), type, info);
}
inline int32_t SCSetTestImagePixMap(QuickTimeLibrary& qt, ComponentInstance ci,
                                    PixelBufferHandle pixels, const QDRect* rect, int16_t flags) {
  return qt.CallComponent(ci, int16_t(CompressionCall::SetTestImagePixMap), pixels, rect, flags);
}
inline int32_t SCRequestSequenceSettings(QuickTimeLibrary& qt, ComponentInstance ci) {
  return qt.CallComponent(ci, int16_t(CompressionCall::RequestSequenceSettings));
}
inline int32_t SCCompressSequenceBegin(QuickTimeLibrary& qt, ComponentInstance ci,
                                       PixelBufferHandle pixels, const QDRect* rect,
                                       ImageDescriptionHandle* description) {
  return qt.CallComponent(ci, int16_t(CompressionCall::CompressSequenceBegin), pixels, rect,
                          description);
}
inline int32_t SCCompressSequenceFrame(QuickTimeLibrary& qt, ComponentInstance ci,
                                       PixelBufferHandle pixels, const QDRect* rect, Handle* data,
                                       int32_t* size, int16_t* notSyncFlag) {
  return qt.CallComponent(ci, int16_t(CompressionCall::CompressSequenceFrame), pixels, rect, data,
                          size, notSyncFlag);
}
inline int32_t SCCompressSequenceEnd(QuickTimeLibrary& qt, ComponentInstance ci) {
  return qt.CallComponent(ci, int16_t(CompressionCall::CompressSequenceEnd));
}

// ---------------------------------------------------------------- graphics exporters
inline int32_t GraphicsExportDoExport(QuickTimeLibrary& qt, ComponentInstance ci,
                                      uint32_t* written) {
  return qt.CallComponent(ci, int16_t(ExportCall::DoExport), written);
}
inline int32_t GraphicsExportSetInputPixels(QuickTimeLibrary& qt, ComponentInstance ci,
                                            PixelBufferHandle pixels) {
  return qt.CallComponent(ci, int16_t(ExportCall::SetInputPixels), pixels);
}
inline int32_t GraphicsExportSetInputPicture(QuickTimeLibrary& qt, ComponentInstance ci,
                                             PicHandle picture) {
  return qt.CallComponent(ci, int16_t(ExportCall::SetInputPicture), picture);
}
inline int32_t GraphicsExportSetInputGWorld(QuickTimeLibrary& qt, ComponentInstance ci,
                                            GWorldPtr world) {
  return qt.CallComponent(ci, int16_t(ExportCall::SetInputGWorld), world);
}
inline int32_t GraphicsExportSetOutputFile(QuickTimeLibrary& qt, ComponentInstance ci,
                                           const FSSpec* location) {
  return qt.CallComponent(ci, int16_t(ExportCall::SetOutputFile), location);
}
inline int32_t GraphicsExportGetDefaultFileNameExtension(QuickTimeLibrary& qt, ComponentInstance ci,
                                                         OSType* ext) {
  return qt.CallComponent(ci, int16_t(ExportCall::GetDefaultFileNameExtension), ext);
}
inline int32_t GraphicsExportSetTargetDataSize(QuickTimeLibrary& qt, ComponentInstance ci,
                                               uint32_t bytes) {
  return qt.CallComponent(ci, int16_t(ExportCall::SetTargetDataSize), bytes);
}
inline int32_t GraphicsExportGetTargetDataSize(QuickTimeLibrary& qt, ComponentInstance ci,
                                               uint32_t* bytes) {
  return qt.CallComponent(ci, int16_t(ExportCall::GetTargetDataSize), bytes);
}
inline int32_t GraphicsExportSetCompressionQuality(QuickTimeLibrary& qt, ComponentInstance ci,
                                                   CodecQ quality) {
  return qt.CallComponent(ci, int16_t(ExportCall::SetCompressionQuality), quality);
}
inline int32_t GraphicsExportGetCompressionQuality(QuickTimeLibrary& qt, ComponentInstance ci,
                                                   CodecQ* quality) {
  return qt.CallComponent(ci, int16_t(ExportCall::GetCompressionQuality), quality);
}
inline int32_t GraphicsExportRequestSettings(QuickTimeLibrary& qt, ComponentInstance ci) {
  return qt.CallComponent(ci, int16_t(ExportCall::RequestSettings), nullptr, nullptr);
}
inline int32_t GraphicsExportSetOutputFileTypeAndCreator(QuickTimeLibrary& qt, ComponentInstance ci,
                                                         OSType type, OSType creator) {
  return qt.CallComponent(ci, int16_t(ExportCall::SetOutputFileTypeAndCreator), type, creator);
}
inline int32_t GraphicsExportGetOutputFileTypeAndCreator(QuickTimeLibrary& qt, ComponentInstance ci,
                                                         OSType* type, OSType* creator) {
  return qt.CallComponent(ci, int16_t(ExportCall::GetOutputFileTypeAndCreator), type, creator);
}

// ---------------------------------------------------------------- movie controllers
using MovieController = ComponentInstance;
inline MovieController NewMovieController(QuickTimeLibrary& qt, Movie movie, const QDRect* box,
                                          int32_t flags) {
  int32_t word = qt.Call<Selector::NewMovieController>(movie, box, flags);
  return qt.IsBound() ? reinterpret_cast<MovieController>(uintptr_t(uint32_t(word))) : nullptr;
}
inline void DisposeMovieController(QuickTimeLibrary& qt, MovieController mc) {
  qt.Call<Selector::DisposeMovieController>(mc);
}
inline int32_t MCDoAction(QuickTimeLibrary& qt, MovieController mc, int16_t action,
                          const void* params) {
  return qt.CallComponent(mc, int16_t(ControllerCall::DoAction), action, params);
}
// Actions whose parameter is a value rather than an address (play, set
// play selection, set flags).
inline int32_t MCDoActionWithValue(QuickTimeLibrary& qt, MovieController mc, int16_t action,
                                   int32_t value) {
  return qt.CallComponent(mc, int16_t(ControllerCall::DoAction), action, value);
}
inline int32_t MCGetControllerInfo(QuickTimeLibrary& qt, MovieController mc, int32_t* flags) {
  return qt.CallComponent(mc, int16_t(ControllerCall::GetControllerInfo), flags);
}
inline int32_t MCEnableEditing(QuickTimeLibrary& qt, MovieController mc, bool enabled) {
  return qt.CallComponent(mc, int16_t(ControllerCall::EnableEditing), int32_t(enabled ? 1 : 0));
}
inline Movie MCGetIndMovie(QuickTimeLibrary& qt, MovieController mc, int16_t index) {
  int32_t word = qt.CallComponent(mc, int16_t(ControllerCall::GetIndMovie), index);
  return qt.IsBound() ? reinterpret_cast<Movie>(uintptr_t(uint32_t(word))) : nullptr;
}
inline int32_t MCClear(QuickTimeLibrary& qt, MovieController mc) {
  return qt.CallComponent(mc, int16_t(ControllerCall::Clear));
}
inline Movie MCCopy(QuickTimeLibrary& qt, MovieController mc) {
  int32_t word = qt.CallComponent(mc, int16_t(ControllerCall::Copy));
  return qt.IsBound() ? reinterpret_cast<Movie>(uintptr_t(uint32_t(word))) : nullptr;
}
inline Movie MCCut(QuickTimeLibrary& qt, MovieController mc) {
  int32_t word = qt.CallComponent(mc, int16_t(ControllerCall::Cut));
  return qt.IsBound() ? reinterpret_cast<Movie>(uintptr_t(uint32_t(word))) : nullptr;
}
inline int32_t MCPaste(QuickTimeLibrary& qt, MovieController mc, Movie source) {
  return qt.CallComponent(mc, int16_t(ControllerCall::Paste), source);
}
inline int32_t MCTrim(QuickTimeLibrary& qt, MovieController mc) {
  return qt.CallComponent(mc, int16_t(ControllerCall::Trim));
}
inline int32_t MCUndo(QuickTimeLibrary& qt, MovieController mc) {
  return qt.CallComponent(mc, int16_t(ControllerCall::Undo));
}

// ---------------------------------------------------------------- effects
inline OSErr QTNewGWorld(QuickTimeLibrary& qt, GWorldPtr* world, OSType pixelFormat,
                         const QDRect* bounds, CTabHandle colours, GDHandle device,
                         uint32_t flags) {
  return OSErr(qt.Call<Selector::QTNewGWorld>(world, pixelFormat, bounds, colours, device, flags));
}
inline OSErr MakeImageDescriptionForPixMap(QuickTimeLibrary& qt, PixMapHandle pixels,
                                           ImageDescriptionHandle* description) {
  return OSErr(qt.Call<Selector::MakeImageDescriptionForPixMap>(pixels, description));
}
inline OSErr DecompressSequenceBeginS(QuickTimeLibrary& qt, ImageSequence* sequence,
                                      ImageDescriptionHandle description, const char* data,
                                      int32_t size, CGrafPtr port, GDHandle device,
                                      const QDRect* sourceRect, const MatrixRecord* matrix,
                                      int16_t mode, RgnHandle mask, CodecFlags flags,
                                      CodecQ accuracy, CodecComponent codec) {
  return OSErr(qt.Call<Selector::DecompressSequenceBeginS>(sequence, description, data, size, port,
                                                           device, sourceRect, matrix, mode, mask,
                                                           flags, accuracy, codec));
}
inline OSErr DecompressSequenceFrameWhen(QuickTimeLibrary& qt, ImageSequence sequence,
                                         const char* data, int32_t size, CodecFlags inFlags,
                                         CodecFlags* outFlags, const ICMFrameTimeRecord* when) {
  return OSErr(qt.Call<Selector::DecompressSequenceFrameWhen>(sequence, data, size, inFlags,
                                                              outFlags, nullptr, when));
}
inline OSErr CDSequenceNewDataSource(QuickTimeLibrary& qt, ImageSequence sequence,
                                     ImageSequenceDataSource* source, OSType sourceType,
                                     int32_t inputNumber, Handle description) {
  return OSErr(qt.Call<Selector::CDSequenceNewDataSource>(sequence, source, sourceType, inputNumber,
                                                          description, nullptr, nullptr));
}
inline OSErr CDSequenceSetSourceData(QuickTimeLibrary& qt, ImageSequenceDataSource source,
                                     const void* data, int32_t size) {
  return OSErr(qt.Call<Selector::CDSequenceSetSourceData>(source, data, size));
}
inline OSErr CDSequenceSetTimeBase(QuickTimeLibrary& qt, ImageSequence sequence, TimeBase base) {
  return OSErr(qt.Call<Selector::CDSequenceSetTimeBase>(sequence, base));
}
inline TimeBase NewTimeBase(QuickTimeLibrary& qt) {
  int32_t word = qt.Call<Selector::NewTimeBase>();
  return qt.IsBound() ? reinterpret_cast<TimeBase>(uintptr_t(uint32_t(word))) : nullptr;
}
inline void DisposeTimeBase(QuickTimeLibrary& qt, TimeBase base) {
  qt.Call<Selector::DisposeTimeBase>(base);
}
inline void SetTimeBaseValue(QuickTimeLibrary& qt, TimeBase base, TimeValue value,
                             TimeScale scale) {
  qt.Call<Selector::SetTimeBaseValue>(base, value, scale);
}
inline void SetTimeBaseRate(QuickTimeLibrary& qt, TimeBase base, Fixed rate) {
  qt.Call<Selector::SetTimeBaseRate>(base, rate);
}
inline TimeValue GetTimeBaseTime(QuickTimeLibrary& qt, TimeBase base, TimeScale scale,
                                 TimeRecord* record) {
  return qt.Call<Selector::GetTimeBaseTime>(base, scale, record);
}
inline Fixed GetTimeBaseRate(QuickTimeLibrary& qt, TimeBase base) {
  return qt.Call<Selector::GetTimeBaseRate>(base);
}

// ---------------------------------------------------------------- atom containers
inline OSErr QTNewAtomContainer(QuickTimeLibrary& qt, QTAtomContainer* container) {
  return OSErr(qt.Call<Selector::QTNewAtomContainer>(container));
}
inline OSErr QTDisposeAtomContainer(QuickTimeLibrary& qt, QTAtomContainer container) {
  return OSErr(qt.Call<Selector::QTDisposeAtomContainer>(container));
}
inline OSErr QTInsertChild(QuickTimeLibrary& qt, QTAtomContainer container, QTAtom parent,
                           QTAtomType type, QTAtomID id, int16_t index, int32_t dataSize,
                           const void* data, QTAtom* newAtom) {
  return OSErr(qt.Call<Selector::QTInsertChild>(container, parent, type, id, index, dataSize, data,
                                                newAtom));
}
inline OSErr QTCopyAtom(QuickTimeLibrary& qt, QTAtomContainer container, QTAtom atom,
                        QTAtomContainer* copy) {
  return OSErr(qt.Call<Selector::QTCopyAtom>(container, atom, copy));
}
inline QTAtom QTFindChildByIndex(QuickTimeLibrary& qt, QTAtomContainer container, QTAtom parent,
                                 QTAtomType type, int16_t index, QTAtomID* id) {
  return qt.IsBound() ? qt.Call<Selector::QTFindChildByIndex>(container, parent, type, index, id)
                      : 0;
}
inline QTAtom QTFindChildByID(QuickTimeLibrary& qt, QTAtomContainer container, QTAtom parent,
                              QTAtomType type, QTAtomID id, int16_t* index) {
  return qt.IsBound() ? qt.Call<Selector::QTFindChildByID>(container, parent, type, id, index) : 0;
}
inline int16_t QTCountChildrenOfType(QuickTimeLibrary& qt, QTAtomContainer container, QTAtom parent,
                                     QTAtomType type) {
  return qt.IsBound() ? int16_t(qt.Call<Selector::QTCountChildrenOfType>(container, parent, type))
                      : 0;
}
inline OSErr QTCopyAtomDataToPtr(QuickTimeLibrary& qt, QTAtomContainer container, QTAtom atom,
                                 bool sizeOrLessOK, int32_t size, void* data, int32_t* actual) {
  return OSErr(qt.Call<Selector::QTCopyAtomDataToPtr>(
      container, atom, int32_t(sizeOrLessOK ? 1 : 0), size, data, actual));
}

}  // namespace zelkqt
