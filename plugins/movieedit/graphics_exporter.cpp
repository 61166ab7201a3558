// QTGraphicsExporter: one QuickTime graphics exporter component, writing
// host pictures to files in its format.
#include "movieedit.h"

namespace movieedit {
namespace {

// Selector number that ExporterHasSettingsDialog hands to ComponentFunctionImplemented to ask
// whether the open component can show its settings.
constexpr int16_t kRequestSettingsSelector = 11;

// Instance data of one exporter object. GetQTGraphicsExporter fills it and DestroyGraphicsExporter
// closes it; in between, the other members reach the component through ExporterOf.
struct GraphicsExporterData {
  qt::ComponentInstance exporter;  // owned
};
// The struct is laid over the bytes the host reserves for the object, so it must match the
// registered size: one 4-byte component instance.
static_assert(sizeof(GraphicsExporterData) == kGraphicsExporterDataBytes);

qt::ComponentInstance ExporterOf(Object self) {
  return reinterpret_cast<GraphicsExporterData*>(DataOf(self, ClassId::kGraphicsExporter))
      ->exporter;
}

struct TypeAndCreator {
  qt::OSType type = 0;
  qt::OSType creator = 0;
};
// Both codes start at zero, which is what the caller sees if QuickTime writes nothing into them.
TypeAndCreator ReadTypeAndCreator(Object self) {
  TypeAndCreator codes;
  qt::GraphicsExportGetOutputFileTypeAndCreator(QuickTime(), ExporterOf(self), &codes.type,
                                                &codes.creator);
  return codes;
}

}  // namespace

// Opens the component first, so an unknown format gives nil without an object being made. On
// success the object takes over the component.
Object GetQTGraphicsExporter(HostString format) {
  qt::ComponentInstance exporter = qt::OpenDefaultComponent(
      QuickTime(), qt::GraphicsExporterComponentType, CallHost<abi::StringToOSType>(format));
  if (exporter == nullptr) return nullptr;
  Object object = CallHost<abi::NewInstance>("QTGraphicsExporter");
  if (object == nullptr) {
    // No object exists to own the component, so it is closed here or it would stay open.
    qt::CloseComponent(QuickTime(), exporter);
    return nullptr;
  }
  reinterpret_cast<GraphicsExporterData*>(DataOf(object, ClassId::kGraphicsExporter))->exporter =
      exporter;
  return object;
}

void DestroyGraphicsExporter(Object self) {
  auto* data = reinterpret_cast<GraphicsExporterData*>(DataOf(self, ClassId::kGraphicsExporter));
  if (data->exporter != nullptr) qt::CloseComponent(QuickTime(), data->exporter);
  // Cleared so that a second call finds nothing left to close.
  data->exporter = nullptr;
}

bool ExporterHasSettingsDialog(Object self, int32_t) {
  return qt::ComponentFunctionImplemented(QuickTime(), ExporterOf(self), kRequestSettingsSelector);
}

// QuickTime packs the extension into a four-byte code, first character in the high byte. Shorter
// extensions end in zero bytes, which are cut off: 0x6A706700 gives "jpg" with length 3, while
// 0x6A706567 fills all four bytes and gives "jpeg". A failed query gives nil.
HostString ExporterDefaultExtension(Object self, int32_t) {
  qt::OSType code = 0;
  if (qt::GraphicsExportGetDefaultFileNameExtension(QuickTime(), ExporterOf(self), &code) !=
      qt::noErr)
    return nullptr;
  const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
  uint32_t length = 0;
  while (length < 4 && bytes[length] != 0) ++length;
  return CallHost<abi::BuildString>(bytes, length);
}

HostString ExporterSettingsDescription(Object, int32_t) { return nullptr; }

// A failed query answers 0, which the caller cannot tell from a target size of 0.
int32_t ExporterTargetDataSize(Object self, int32_t) {
  uint32_t bytes = 0;
  if (qt::GraphicsExportGetTargetDataSize(QuickTime(), ExporterOf(self), &bytes) != qt::noErr)
    return 0;
  return int32_t(bytes);
}
void SetExporterTargetDataSize(Object self, int32_t, int32_t bytes) {
  qt::GraphicsExportSetTargetDataSize(QuickTime(), ExporterOf(self), uint32_t(bytes));
}

// The value is QuickTime's own codec quality, passed through unscaled in both directions rather
// than turned into a percentage.
int32_t ExporterCompressionQuality(Object self, int32_t) {
  qt::CodecQ quality = 0;
  if (qt::GraphicsExportGetCompressionQuality(QuickTime(), ExporterOf(self), &quality) != qt::noErr)
    return 0;
  return int32_t(quality);
}
void SetExporterCompressionQuality(Object self, int32_t, int32_t quality) {
  qt::GraphicsExportSetCompressionQuality(QuickTime(), ExporterOf(self), qt::CodecQ(quality));
}

HostString ExporterFileType(Object self, int32_t) {
  return CodeString(ReadTypeAndCreator(self).type);
}
void SetExporterFileType(Object self, int32_t, HostString type) {
  // QuickTime sets type and creator in one call, so the present creator is read first and handed
  // back unchanged; otherwise changing the type would lose it.
  const TypeAndCreator old = ReadTypeAndCreator(self);
  qt::GraphicsExportSetOutputFileTypeAndCreator(QuickTime(), ExporterOf(self),
                                                CallHost<abi::StringToOSType>(type), old.creator);
}
HostString ExporterFileCreator(Object self, int32_t) {
  return CodeString(ReadTypeAndCreator(self).creator);
}
void SetExporterFileCreator(Object self, int32_t, HostString creator) {
  // Mirror of SetExporterFileType: here the type is the half that must survive.
  const TypeAndCreator old = ReadTypeAndCreator(self);
  qt::GraphicsExportSetOutputFileTypeAndCreator(QuickTime(), ExporterOf(self), old.type,
                                                CallHost<abi::StringToOSType>(creator));
}

bool RequestExporterSettings(Object self) {
  return qt::GraphicsExportRequestSettings(QuickTime(), ExporterOf(self)) == qt::noErr;
}

// Sets the output file, then the input chosen by the kind of host picture, then runs the export.
// True means each of these steps succeeded; a nil location passes a null file to QuickTime.
bool SavePicture(Object self, Object location, Object image) {
  qt::FSSpec file{};
  if (location != nullptr && !FileLocationOf(location, &file)) return false;
  if (qt::GraphicsExportSetOutputFile(QuickTime(), ExporterOf(self),
                                      location != nullptr ? &file : nullptr) != qt::noErr)
    return false;
  if (image == nullptr) return false;
  zelk::PictureDescription description{};
  // From here on there is no early return, so the unlock at the end is reached on each path.
  CallHost<abi::LockPictureDescription>(image, &description);
  qt::PicHandle converted = nullptr;
  // Stays in force for a description type without a case below, so such a picture is not exported
  // and the answer is false.
  int32_t status = qt::paramErr;
  switch (description.type) {
    case 1:
      status = qt::GraphicsExportSetInputPicture(QuickTime(), ExporterOf(self),
                                                 static_cast<qt::PicHandle>(description.handle));
      break;
    case 4:
      status = qt::GraphicsExportSetInputGWorld(QuickTime(), ExporterOf(self),
                                                static_cast<qt::GWorldPtr>(description.handle));
      break;
    case 5:
      // The exporter is not given the packed bitmap itself; it is first turned into a temporary
      // QuickTime picture owned by this routine.
      status = qt::PackedDibToPicture(QuickTime(), description.handle, &converted);
      if (status == qt::noErr)
        status = qt::GraphicsExportSetInputPicture(QuickTime(), ExporterOf(self), converted);
      break;
    default:
      break;
  }
  // The export runs only when an input was accepted.
  const bool saved =
      status == qt::noErr &&
      qt::GraphicsExportDoExport(QuickTime(), ExporterOf(self), nullptr) == qt::noErr;
  // Released only after the export, which reads the picture as its input.
  if (converted != nullptr) qt::KillPicture(QuickTime(), converted);
  CallHost<abi::UnlockPictureDescription>(image);
  return saved;
}

}  // namespace movieedit
