/*
 * Carries the image compression calls from positional arguments to the codecs and components.
 * Handlers check their arguments and answer a status. What outlives a call is kept in one shared
 * store and released by a matching call: a codec name list by its pointer, a sequence or component
 * by its id. A sequence is begun, fed frames and ended; a component is opened, called through
 * CallImageComponent and closed. Pixel buffers become clipped views in ViewOf before any pixel is
 * read or drawn.
 */
#include "images/compression_calls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "exporters/graphics_exporter.h"
#include "images/compression_component.h"
#include "images/image_objects.h"

namespace zelkqt::standin {

// Built on first use and shared by all the calls, so an id or pointer given out by one call is
// found by the next.
ImageObjects& AllImageObjects() {
  static ImageObjects objects;
  return objects;
}

// Sums the five maps of the store, so the count falls back only when each object has been ended,
// closed or disposed.
size_t LiveImageObjects() {
  const ImageObjects& o = AllImageObjects();
  return o.codecLists.size() + o.sequences.size() + o.components.size() + o.effectSequences.size() +
         o.timeBases.size();
}

// Gives a view into the buffer's own memory, not a copy, so it must not outlive the buffer.
// Without a rectangle it covers the whole bounds. Nothing comes back for a null handle, another
// pixel size, empty bounds, rows too short for their width, or a rectangle wholly outside.
std::optional<PixelView> ViewOf(PixelBufferHandle pixels, const QDRect* rect) {
  if (pixels == nullptr || *pixels == nullptr) return std::nullopt;
  const PixelBuffer& p = **pixels;
  int bytesPerPixel = p.pixelSize / 8;
  int width = p.bounds.right - p.bounds.left, height = p.bounds.bottom - p.bounds.top;
  if (p.baseAddr == nullptr || (p.pixelSize != 16 && p.pixelSize != 24 && p.pixelSize != 32) ||
      width <= 0 || height <= 0 || p.rowBytes < width * bytesPerPixel)
    return std::nullopt;
  QDRect r = rect != nullptr ? *rect : p.bounds;
  // Only the part of the rectangle inside the buffer is read.
  r.left = std::max(r.left, p.bounds.left);
  r.top = std::max(r.top, p.bounds.top);
  r.right = std::min(r.right, p.bounds.right);
  r.bottom = std::min(r.bottom, p.bounds.bottom);
  if (r.right <= r.left || r.bottom <= r.top) return std::nullopt;
  PixelView v;
  // Offsets count from the corner of the bounds, which need not be 0, 0. With bounds starting at
  // left 10, a rectangle at left 30 in 32-bit pixels begins (30 - 10) * 4 = 80 bytes into its row.
  v.base = reinterpret_cast<const uint8_t*>(p.baseAddr) +
           ptrdiff_t(r.top - p.bounds.top) * p.rowBytes +
           ptrdiff_t(r.left - p.bounds.left) * bytesPerPixel;
  v.rowBytes = p.rowBytes;
  v.width = r.right - r.left;
  v.height = r.bottom - r.top;
  v.pixelSize = p.pixelSize;
  return v;
}

namespace {

// Returned by reference so that SetDialogAnswer can write through it; empty means no answer was
// set.
std::optional<DialogAnswer>& SetAnswer() {
  static std::optional<DialogAnswer> answer;
  return answer;
}

// Reads ZELKQT_DIALOG as words. An unset variable or an unknown first word gives the default
// answer, without settings.
DialogAnswer AnswerFromEnvironment() {
  DialogAnswer answer;
  const char* text = std::getenv("ZELKQT_DIALOG");
  if (text == nullptr) return answer;
  std::istringstream in(text);
  std::string word;
  in >> word;
  if (word == "cancel") {
    answer.cancel = true;
    return answer;
  }
  // "accept" "CODE" DEPTH QUALITY: the code is four characters, "raw_" for "raw ".
  std::string code;
  int depth = 0;
  long quality = 0;
  // All three fields must parse and the code must be four characters, or the answer stays the
  // default. Quality is clamped, so -5 becomes 0.
  if (word == "accept" && (in >> code >> depth >> quality) && code.size() == 4) {
    for (char& c : code)
      if (c == '_') c = ' ';
    answer.withSettings = true;
    answer.codecType = FourCC({code[0], code[1], code[2], code[3], 0});
    answer.depth = depth;
    answer.quality = CodecQ(std::clamp<long>(quality, 0, codecLosslessQuality));
  }
  return answer;
}

// Builds the list in one block, the count followed by the entries, which the caller holds until
// DisposeCodecNameList.
int32_t DoGetCodecNameList(const Args& a) {
  auto* out = a.PointerAt<CodecNameSpecListPtr>(0);
  if (out == nullptr) return Fail(paramErr);
  bool showAll = a.Int16At(1) != 0;
  std::vector<const CodecInfo*> listed;
  // The list names compressors; showing all adds the decoders.
  for (const CodecInfo& c : InstalledCodecs())
    if (c.canCompress || showAll) listed.push_back(&c);
  auto bytes = std::make_unique<std::vector<uint8_t>>(offsetof(CodecNameSpecList, list) +
                                                      listed.size() * sizeof(CodecNameSpec));
  auto* list = reinterpret_cast<CodecNameSpecList*>(bytes->data());
  list->count = int16_t(listed.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    CodecNameSpec entry{};
    entry.cType = listed[i]->type;
    // A length byte followed by at most 31 characters; a longer name is cut. The entry starts
    // zeroed, so the bytes after the name are 0.
    entry.typeName[0] = uint8_t(std::min<size_t>(strlen(listed[i]->name), 31));
    memcpy(entry.typeName + 1, listed[i]->name, entry.typeName[0]);
    memcpy(bytes->data() + offsetof(CodecNameSpecList, list) + i * sizeof entry, &entry,
           sizeof entry);
  }
  *out = list;
  // Keyed by the address the caller was given. Moving the unique_ptr does not move the bytes, so
  // that pointer stays good.
  AllImageObjects().codecLists.emplace(list, std::move(bytes));
  return noErr;
}

// Looks the pointer up in the store rather than freeing it, so an unknown or already disposed list
// gives paramErr.
int32_t DoDisposeCodecNameList(const Args& a) {
  if (AllImageObjects().codecLists.erase(a.PointerAt<void>(0)) == 0) return Fail(paramErr);
  return noErr;
}

int RectWidth(const QDRect& r) { return r.right - r.left; }
int RectHeight(const QDRect& r) { return r.bottom - r.top; }

// Needs only a size, from the rectangle or else from the buffer's bounds, and reads no pixels. The
// answer is set to 0 first, so a failure after that leaves 0.
int32_t DoGetMaxCompressionSize(const Args& a) {
  auto pixels = a.PointerAt<PixelBuffer*>(0);
  const QDRect* rect = a.PointerAt<const QDRect>(1);
  auto* size = a.PointerAt<int32_t>(6);
  if (size == nullptr) return Fail(paramErr);
  *size = 0;
  const CodecInfo* codec = FindCodec(a.UInt32At(4));
  if (codec == nullptr || !codec->canCompress) return Fail(noCodecErr);
  QDRect r{};
  if (rect != nullptr) {
    r = *rect;
  } else if (pixels != nullptr && *pixels != nullptr) {
    r = (*pixels)->bounds;
  }
  if (RectWidth(r) <= 0 || RectHeight(r) <= 0) return Fail(invalidRect);
  *size = int32_t(MaxCompressedSize(*codec, RectWidth(r), RectHeight(r)));
  return noErr;
}

// Opens an encoder, writes the description if a handle was given, and only then stores the
// sequence. A failure on the way drops the encoder with its unique_ptr and leaves the caller's id
// at 0.
int32_t DoCompressSequenceBegin(const Args& a) {
  auto* out = a.PointerAt<ImageSequence>(0);
  auto pixels = a.PointerAt<PixelBuffer*>(1);
  const QDRect* rect = a.PointerAt<const QDRect>(3);
  Handle description = a.HandleAt(13);
  if (out == nullptr) return Fail(paramErr);
  *out = 0;
  if (description != nullptr && FindHandle(description) == nullptr) return Fail(nilHandleErr);
  auto view = ViewOf(pixels, rect);
  if (!view) return Fail(paramErr);
  Encoder::Settings settings;
  settings.type = a.UInt32At(6);
  // The rectangle's own size is used here, not the clipped view's, so the size matches what
  // GetMaxCompressionSize works from for the same rectangle.
  settings.width = rect != nullptr ? RectWidth(*rect) : view->width;
  settings.height = rect != nullptr ? RectHeight(*rect) : view->height;
  settings.depth = a.Int16At(5);
  settings.spatialQuality = a.UInt32At(8);
  settings.temporalQuality = a.UInt32At(9);
  settings.keyFrameRate = a.Int32At(10);
  OSErr status = noErr;
  auto sequence = std::make_unique<CompressionSequence>();
  sequence->encoder = Encoder::Open(settings, &status);
  if (sequence->encoder == nullptr) return Fail(status);
  sequence->rect = rect != nullptr ? *rect : (*pixels)->bounds;
  sequence->keyFrameRate = settings.keyFrameRate;
  const CodecInfo* codec = FindCodec(settings.type);
  // Kept for DoCompressSequenceFrame, which checks each frame against it before copying.
  sequence->maxSize = MaxCompressedSize(*codec, settings.width, settings.height);
  if (description != nullptr) {
    std::vector<uint8_t> bytes = sequence->encoder->Description();
    if (Status s = HandleFromBytes(description, bytes.data(), bytes.size()); !s.ok())
      return Fail(s.code);
  }
  uint32_t id = NewId();
  AllImageObjects().sequences.emplace(id, std::move(sequence));
  *out = id;
  return noErr;
}

// Encodes into a local vector first and copies to the caller's buffer only once the size is known
// to fit. The reported size is 0 until then.
int32_t DoCompressSequenceFrame(const Args& a) {
  auto it = AllImageObjects().sequences.find(a.UInt32At(0));
  auto* data = a.PointerAt<uint8_t>(4);
  auto* size = a.PointerAt<int32_t>(5);
  auto* similarity = a.PointerAt<uint8_t>(6);
  Put(size, 0);
  if (it == AllImageObjects().sequences.end()) return Fail(paramErr);
  if (data == nullptr) return Fail(paramErr);
  CompressionSequence& s = *it->second;
  auto view = ViewOf(a.PointerAt<PixelBuffer*>(1), a.PointerAt<const QDRect>(2));
  if (!view) return Fail(paramErr);
  // With a key frame rate of 15, frames 0, 15 and 30 are forced. A rate of 0 forces none by count,
  // and the test before the remainder also avoids dividing by zero.
  bool forceKey = (a.UInt32At(3) & codecFlagForceKeyFrame) != 0 ||
                  (s.keyFrameRate > 0 && s.frames % s.keyFrameRate == 0);
  std::vector<uint8_t> bytes;
  bool key = true;
  if (OSErr e = s.encoder->Compress(*view, forceKey, &bytes, &key); e != noErr) return Fail(e);
  // Counts encoded frames only, so a frame the encoder refused does not shift the key frame
  // rhythm.
  ++s.frames;
  // The buffer holds what GetMaxCompressionSize answered, never more.
  if (bytes.size() > s.maxSize) return Fail(codecSizeErr);
  memcpy(data, bytes.data(), bytes.size());
  Put(size, int32_t(bytes.size()));
  // 0 marks a frame that stands alone, 128 one that depends on others.
  Put(similarity, uint8_t(key ? 0 : 128));
  return noErr;
}

int32_t DoCDSequenceEnd(const Args& a) {
  // Compression and effect sequences end alike.
  if (AllImageObjects().sequences.erase(a.UInt32At(0)) == 0 &&
      AllImageObjects().effectSequences.erase(a.UInt32At(0)) == 0)
    return Fail(paramErr);
  return noErr;
}

// Decodes the whole image first, then scales it into the part of the rectangle that lies inside
// the destination buffer.
int32_t DoDecompressImage(const Args& a) {
  auto* data = a.PointerAt<const uint8_t>(0);
  int32_t size = a.Int32At(1);
  Handle description = a.HandleAt(2);
  HandleRecord* record = FindHandle(description);
  if (data == nullptr || size <= 0) return Fail(paramErr);
  if (record == nullptr || record->size < sizeof(ImageDescription))
    return Fail(badImageDescription);
  ImageDescription d;
  memcpy(&d, record->bytes, sizeof d);
  // The extension atoms end at idSize, held between the fixed part and the handle's real size.
  // With 86 fixed bytes and a 120-byte handle, an idSize of 100 gives 14 bytes of extensions, 0
  // gives none and 500 gives 34. The size check above keeps the lower bound from passing the
  // upper.
  uint32_t end = std::clamp<uint32_t>(uint32_t(d.idSize), sizeof d, record->size);
  std::span<const uint8_t> extensions(reinterpret_cast<const uint8_t*>(record->bytes) + sizeof d,
                                      end - sizeof d);
  auto destination = a.PointerAt<PixelBuffer*>(3);
  auto view = ViewOf(destination, a.PointerAt<const QDRect>(5));
  if (!view) return Fail(paramErr);
  OSErr status = noErr;
  auto frame = DecodeFrame(d, extensions, {data, size_t(size)}, &status);
  if (!frame) return Fail(status);
  // ViewOf gives read-only pixels, but these belong to the destination buffer, so the cast lets
  // them be written.
  DrawScaled(*frame, const_cast<uint8_t*>(view->base), *view);
  return noErr;
}

// Answers the new component's id instead of a status, with 0 when no component could be made.
int32_t DoOpenDefaultComponent(const Args& a) {
  OSType type = a.UInt32At(0), subtype = a.UInt32At(1);
  std::unique_ptr<Component> component;
  if (type == StandardCompressionType && subtype == StandardCompressionSubType) {
    component = NewCompressionComponent();
  } else if (type == GraphicsExporterComponentType) {
    component = NewGraphicsExporter(subtype);
  }
  if (component == nullptr) return FailAnswering(cantFindHandler, 0);
  uint32_t id = NewId();
  AllImageObjects().components.emplace(id, std::move(component));
  return int32_t(id);
}

// Erasing destroys the component, and with it whatever its destructor releases, such as a
// compression sequence still open.
int32_t DoCloseComponent(const Args& a) {
  if (AllImageObjects().components.erase(a.UInt32At(0)) == 0) return Fail(invalidComponentID);
  return noErr;
}

}  // namespace

// An answer set in the program wins over the environment, which is read afresh on each call.
DialogAnswer CurrentDialogAnswer() { return SetAnswer() ? *SetAnswer() : AnswerFromEnvironment(); }
void SetDialogAnswer(const std::optional<DialogAnswer>& answer) { SetAnswer() = answer; }

// Finds the instance by id, checks that the parameter block's stated size fits its array, then
// passes the call on. The component's result goes back unchanged.
int32_t CallImageComponent(const Args& a) {
  auto it = AllImageObjects().components.find(a.UInt32At(0));
  const auto* block = a.PointerAt<const ComponentParameters>(1);
  if (it == AllImageObjects().components.end()) return Fail(badComponentSelector);
  if (block == nullptr || block->paramSize > sizeof block->params) return Fail(paramErr);
  Component& c = *it->second;
  // Answered here for every component, before the Implements test below, so a component need not
  // list this selector itself. The selector asked about is in the first parameter.
  if (block->what == kComponentCanDoSelect) return c.Implements(int16_t(block->params[0])) ? 1 : 0;
  if (!c.Implements(block->what)) return Fail(badComponentSelector);
  int32_t result = c.Call(block->what, *block);
  return result;
}

// The handlers are local to this namespace, so a new one is reached only once it has a row here.
// The table is static, which keeps the returned span valid.
std::span<const Call> CompressionCalls() {
  static const Call calls[] = {
      {Selector::GetCodecNameList, DoGetCodecNameList},
      {Selector::DisposeCodecNameList, DoDisposeCodecNameList},
      {Selector::GetMaxCompressionSize, DoGetMaxCompressionSize},
      {Selector::CompressSequenceBegin, DoCompressSequenceBegin},
      {Selector::CompressSequenceFrame, DoCompressSequenceFrame},
      {Selector::CDSequenceEnd, DoCDSequenceEnd},
      {Selector::DecompressImage, DoDecompressImage},
      {Selector::OpenDefaultComponent, DoOpenDefaultComponent},
      {Selector::CloseComponent, DoCloseComponent},
  };
  return calls;
}

}  // namespace zelkqt::standin
