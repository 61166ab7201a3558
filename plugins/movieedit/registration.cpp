// Everything movieedit registers, in registration order: the classes, the
// two host class extensions and the global methods, each with its
// declarations exactly as host code sees them.
#include "zelk/registration.h"

#include <iterator>

#include "movieedit.h"
#include "zelk/declared.h"

namespace movieedit {
namespace {

using zelk::AssignableMethod;
using zelk::ClassMethod;
using zelk::Constant;
using zelk::DirectProperty;
using zelk::FieldAccess;
using zelk::GlobalMethod;
using zelk::Property;
using zelk::ReadOnlyProperty;

// ---------------------------------------------------------------- QT3DAudio

// Each property's param is its word in the localisation record.
const zelk::PropertyDefinition kThreeDAudioProperties[] = {
    Property("CPULoad", "Boolean", &AudioCPULoad, &SetAudioCPULoad, 0),
    Property("Medium", "Integer", &AudioInteger, &SetAudioMedium, 1),
    Property("Humidity", "Double", &AudioFloat, &SetAudioHumidity, 2),
    Property("RoomSize", "Double", &AudioFloat, &SetAudioFloat, 3),
    Property("RoomReflectivity", "Double", &AudioFloat, &SetAudioRoomReflectivity, 4),
    Property("ReverbAttenuation", "Double", &AudioFloat, &SetAudioFloat, 5),
    Property("SourceMode", "Integer", &AudioInteger, &SetAudioSourceMode, 6),
    Property("ReferenceDistance", "Double", &AudioFloat, &SetAudioFloat, 7),
    Property("ConeAngleCos", "Double", &AudioFloat, &SetAudioFloat, 8),
    Property("ConeAttenuation", "Double", &AudioFloat, &SetAudioFloat, 9),
    Property("LocationElevation", "Double", &AudioFloat, &SetAudioFloat, 10),
    Property("LocationAzimuth", "Double", &AudioFloat, &SetAudioFloat, 11),
    Property("LocationDistance", "Double", &AudioFloat, &SetAudioLocationDistance, 12),
    Property("LocationProjectionAngle", "Double", &AudioFloat, &SetAudioFloat, 13),
    Property("LocationSourceVelocity", "Double", &AudioFloat, &SetAudioFloat, 14),
    Property("LocationListenerVelocity", "Double", &AudioFloat, &SetAudioFloat, 15),
};

// ---------------------------------------------------------------- QTEffectSequence

const zelk::PropertyDefinition kEffectSequenceProperties[] = {
    ReadOnlyProperty("Image", "Picture", &EffectSequenceImage),
    DirectProperty("Frame", "Integer", kEffectSequenceFrameOffset),
};
// The declared name is the class's own name and there is no return type, so host code reaches this
// when it creates a sequence with arguments. The class record sets a destructor but no constructor
// callback, which leaves ConstructEffectSequence as the place where the effect, the two pictures
// and the frame count come in.
const zelk::MethodDefinition kEffectSequenceMethods[] = {
    ClassMethod(&ConstructEffectSequence,
                "QTEffectSequence(effect as QTEffect, image1 as Picture, image2 as Picture, "
                "frames as integer)"),
};

// ---------------------------------------------------------------- QTUserData

const zelk::MethodDefinition kUserDataMethods[] = {
    ClassMethod(&UserDataCount, "UserDataCount(udType As String) As Integer"),
    ClassMethod(&GetUserDataItem,
                "GetUserData(udType As String, index As Integer, ByRef value As String) As "
                "Boolean"),
    ClassMethod(&AddUserDataItem, "AddUserData(udType As String, value As string)"),
    ClassMethod(&RemoveUserDataItem, "RemoveUserData(udType As String, index As Integer)"),
    ClassMethod(&GetUserDataText,
                "GetUserDataText(udType As String, index As Integer, ByRef value As String, "
                "region As Integer) As Boolean"),
    ClassMethod(&SetUserDataText,
                "SetUserDataText(udType As String, index As Integer, value As string, region As "
                "Integer)"),
};

// ---------------------------------------------------------------- QTTrack

const zelk::PropertyDefinition kTrackProperties[] = {
    ReadOnlyProperty("Duration", "Double", &TrackDuration),
    Property("Enabled", "Boolean", &TrackEnabled, &SetTrackEnabled),
    ReadOnlyProperty("MediaType", "String", &TrackMediaType),
    Property("TrackOffset", "Integer", &TrackOffset, &SetTrackOffset),
    Property("TimeScale", "Integer", &TrackTimeScale, &SetTrackTimeScale),
    ReadOnlyProperty("TimeDuration", "Integer", &TrackTimeDuration),
    ReadOnlyProperty("TrackID", "Integer", &TrackID),
};
// QTVideoTrack and QTSoundTrack both name QTTrack as their superclass, so a change here reaches
// those two classes as well. The four Find methods declare no return value, so host code gets no
// result from the call itself. Units differ between neighbours: DataSize takes Integer times,
// while DeleteTrackSegment takes Double ones. The quoted name is what host code calls, so
// DeleteTrack appears there as Delete.
const zelk::MethodDefinition kTrackMethods[] = {
    ClassMethod(&FindFirstSample, "FindFirstSample()"),
    ClassMethod(&FindNextSample, "FindNextSample()"),
    ClassMethod(&FindFirstKeyFrame, "FindFirstKeyFrame()"),
    ClassMethod(&FindNextKeyFrame, "FindNextKeyFrame()"),
    ClassMethod(&TrackDataSize,
                "DataSize(startTime as integer, durationTime As Integer) As Integer"),
    ClassMethod(&DeleteTrackSegment, "DeleteTrackSegment(startTime As Double, duration As Double)"),
    ClassMethod(&DeleteTrack, "Delete()"),
};

// ---------------------------------------------------------------- QTVideoTrack

const zelk::PropertyDefinition kVideoTrackProperties[] = {
    DirectProperty("Width", "Integer", offsetof(VideoTrackData, width), FieldAccess::kReadOnly),
    DirectProperty("Height", "Integer", offsetof(VideoTrackData, height), FieldAccess::kReadOnly),
    DirectProperty("Depth", "Integer", offsetof(VideoTrackData, depth)),
    ReadOnlyProperty("FrameRate", "Double", &VideoFrameRate),
    DirectProperty("FrameDuration", "Integer", offsetof(VideoTrackData, frameDuration),
                   FieldAccess::kReadOnly),
    Property("CompressionType", "String", &VideoCompressionType, &SetVideoCompressionType),
    Property("CompressionQuality", "Double", &VideoCompressionQuality, &SetVideoCompressionQuality),
};
// The declaration is one string even where it spans several literals, because the compiler joins
// adjacent ones. The space before each closing quote therefore matters: without it,
// "sourcePosition As Double," would run straight into "sourceDuration". The testImage parameter
// defaults to nil, so SelectCompressionSettings has to expect a call with no picture. The Append
// form takes the same arguments as the Insert form except destinationPosition, so a change to the
// shared parameters belongs in both declarations and both handlers.
const zelk::MethodDefinition kVideoTrackMethods[] = {
    ClassMethod(&AppendPicture, "AppendPicture(pic As Picture)"),
    ClassMethod(&SelectCompressionSettings,
                "SelectCompressionSettings(testImage as Picture = nil) As Boolean"),
    ClassMethod(&InsertVideoTrackSegment,
                "InsertVideoTrackSegment(sourceTrack As QTVideoTrack, sourcePosition As Double, "
                "sourceDuration As Double, destinationPosition As Double, copyMedia As Boolean, "
                "showProgress As Boolean)"),
    ClassMethod(&AppendVideoTrackSegment,
                "AppendVideoTrackSegment(sourceTrack As QTVideoTrack, sourcePosition As Double, "
                "sourceDuration As Double, copyMedia As Boolean, showProgress As Boolean)"),
};
// The codec table, then the depth table, each read row by row.
const zelk::ConstantDefinition kVideoTrackConstants[] = {
    Constant("CodecNone = \"raw \""),
    Constant("CodecCinepak = \"cvid\""),
    Constant("CodecGraphics = \"smc \""),
    Constant("CodecAnimation = \"rle \""),
    Constant("CodecVideo = \"rpza\""),
    Constant("CodecComponentVideo = \"yuv2\""),
    Constant("CodecJPEG = \"jpeg\""),
    Constant("CodecMotionJPEGA = \"mjpa\""),
    Constant("CodecMotionJPEGB = \"mjpb\""),
    Constant("CodecPlanarRGB = \"8BPS\""),
    Constant("CodecBMP = \"WRLE\""),
    Constant("CodecH261 = \"h261\""),
    Constant("CodecH263 = \"h263\""),
    Constant("CodecDVCNTSC = \"dvc \""),
    Constant("CodecDVCPAL = \"dvcp\""),
    Constant("CodecDVCProPAL = \"dvpp\""),
    Constant("CodecTarga = \"tga \""),
    Constant("CodecPNG = \"png \""),
    Constant("CodecTIFF = \"tiff\""),
    Constant("CodecSorenson = \"SVQ1\""),
    Constant("CodecSorenson3 = \"SVQ3\""),
    Constant("CodecDVCPro50NTSC = \"dv5n\""),
    Constant("CodecDVCPro50PAL = \"dv5p\""),
    Constant("CodecJPEG2000 = \"mjp2\""),
    Constant("CodecPixlet = \"pxlt\""),
    Constant("CodecMPEG4Visual = \"mp4v\""),
    Constant("CodecH264 = \"avc1\""),
    Constant("CodecIndeo4 = \"IV41\""),
    Constant("DepthBest = 0"),
    Constant("DepthBlackAndWhite = 1"),
    Constant("Depth4Grays = 34"),
    Constant("Depth4Colors = 2"),
    Constant("Depth16Grays = 36"),
    Constant("Depth16Colors = 4"),
    Constant("Depth256Grays = 40"),
    Constant("Depth256Colors = 8"),
    Constant("DepthThousands = 16"),
    Constant("DepthMillions = 24"),
    Constant("DepthMillionsPlus = 32"),
};
// Word 15 of the video track's record holds the address of an empty string.
const char kEmptyText[] = "";

// ---------------------------------------------------------------- QTGraphicsExporter

const zelk::PropertyDefinition kGraphicsExporterProperties[] = {
    ReadOnlyProperty("HasSettingsDialog", "Boolean", &ExporterHasSettingsDialog),
    ReadOnlyProperty("DefaultExtension", "String", &ExporterDefaultExtension),
    ReadOnlyProperty("SettingsDescription", "String", &ExporterSettingsDescription),
    Property("DesiredTargetDataSize", "Integer", &ExporterTargetDataSize,
             &SetExporterTargetDataSize),
    Property("CompressionQuality", "Integer", &ExporterCompressionQuality,
             &SetExporterCompressionQuality),
    Property("OutputFileType", "String", &ExporterFileType, &SetExporterFileType),
    Property("OutputFileCreator", "String", &ExporterFileCreator, &SetExporterFileCreator),
};
// SavePicture takes just a location and an image. File type, creator, quality and target size are
// properties of the same exporter object, so host code sets those before it saves. Both methods
// hand back a Boolean, and a caller that ignores it gets no other result from the call.
const zelk::MethodDefinition kGraphicsExporterMethods[] = {
    ClassMethod(&RequestExporterSettings, "RequestSettings As Boolean"),
    ClassMethod(&SavePicture, "SavePicture(location As FolderItem, image As Picture) As Boolean"),
};

// ---------------------------------------------------------------- QTSoundTrack

const zelk::PropertyDefinition kSoundTrackProperties[] = {
    Property("Volume", "Integer", &SoundVolume, &SetSoundVolume),
    Property("Balance", "Integer", &SoundBalance, &SetSoundBalance),
    Property("Bass", "Integer", &SoundBass, &SetSoundBass),
    Property("Treble", "Integer", &SoundTreble, &SetSoundTreble),
    ReadOnlyProperty("SampleRate", "Integer", &SoundSampleRate),
    ReadOnlyProperty("SampleSize", "Integer", &SoundSampleSize),
    ReadOnlyProperty("Stereo", "Boolean", &SoundStereo),
    ReadOnlyProperty("Compressor", "String", &SoundCompressor),
};
// Set3D and Get3D exchange a QT3DAudio object, the class that stands first in the class table.
// InsertEmptySoundTrackSegment has no source track, so it needs just a position and a duration,
// without the copyMedia and showProgress flags that the other two segment methods carry.
const zelk::MethodDefinition kSoundTrackMethods[] = {
    ClassMethod(&SetSound3D, "Set3D(threeDeeAudio As QT3DAudio)"),
    ClassMethod(&GetSound3D, "Get3D() As QT3DAudio"),
    ClassMethod(&InsertSoundTrackSegment,
                "InsertSoundTrackSegment(sourceTrack As QTSoundTrack, sourcePosition As Double, "
                "sourceDuration As Double, destinationPosition As Double, copyMedia As Boolean, "
                "showProgress As Boolean)"),
    ClassMethod(&InsertEmptySoundTrackSegment,
                "InsertEmptySoundTrackSegment(thePosition As Double, theDuration As Double)"),
    ClassMethod(&AppendSoundTrackSegment,
                "AppendSoundTrackSegment(sourceTrack As QTSoundTrack, sourcePosition As Double, "
                "sourceDuration As Double, copyMedia As Boolean, showProgress As Boolean)"),
};

// ---------------------------------------------------------------- EditableMovie

const zelk::PropertyDefinition kEditableMovieProperties[] = {
    ReadOnlyProperty("TrackCount", "Integer", &MovieTrackCount),
    Property("Position", "Double", &MoviePosition, &SetMoviePosition),
    ReadOnlyProperty("Duration", "Double", &MovieDuration),
    ReadOnlyProperty("EOF", "Boolean", &MovieEOF),
    ReadOnlyProperty("Picture", "Picture", &MoviePicture),
    ReadOnlyProperty("Poster", "Picture", &MoviePoster),
    ReadOnlyProperty("UserData", "QTUserData", &MovieUserData),
    Property("TimeScale", "Integer", &MovieTimeScale, &SetMovieTimeScale),
    Property("TimeValue", "Integer", &MovieTimeValue, &SetMovieTimeValue),
    ReadOnlyProperty("TimeDuration", "Integer", &MovieTimeDuration),
    ReadOnlyProperty("Handle", "Integer", &MovieHandle),
    Property("SelStart", "Double", &MovieSelStart, &SetMovieSelStart),
    Property("SelLength", "Double", &MovieSelLength, &SetMovieSelLength),
    Property("SaveOnClose", "Boolean", &MovieSaveOnClose, &SetMovieSaveOnClose),
};
// NewVideoTrack is declared twice and told apart by its parameters: three values ending in a
// Double frame rate go to NewVideoTrackAtRate, while four Integers go to NewVideoTrackScaled. A
// new overload needs a parameter list that differs from both. Positions and durations in the
// segment methods are Doubles, but DataSize takes Integers, so the two kinds of time value must
// not be mixed when handlers share code. Track, SoundTrack and VideoTrack each take an index and
// differ in the class they return.
const zelk::MethodDefinition kEditableMovieMethods[] = {
    ClassMethod(&MovieTrack, "Track(index As Integer) As QTTrack"),
    ClassMethod(&MovieSoundTrack, "SoundTrack(index As Integer) As QTSoundTrack"),
    ClassMethod(&MovieVideoTrack, "VideoTrack(index As Integer) As QTVideoTrack"),
    ClassMethod(&NewVideoTrackAtRate,
                "NewVideoTrack(width As Integer, height As Integer, frameRate As double) As "
                "QTVideoTrack"),
    ClassMethod(&NewVideoTrackScaled,
                "NewVideoTrack(width As Integer, height As Integer, timeScale As Integer, "
                "frameDuration As Integer) As QTVideoTrack"),
    ClassMethod(&NewSoundTrack, "NewSoundTrack() As QTSoundTrack"),
    ClassMethod(&MovieDataSize,
                "DataSize(startTime As Integer, durationTime As Integer) As Integer"),
    ClassMethod(&InsertMovieSegment,
                "InsertMovieSegment(sourceMovie As Movie, sourcePosition As Double, sourceDuration "
                "As Double, destinationPosition As Double, showProgress As Boolean)"),
    ClassMethod(&AppendMovieSegment,
                "AppendMovieSegment(sourceMovie As Movie, sourcePosition As Double, sourceDuration "
                "As Double, showProgress As Boolean)"),
    ClassMethod(&ScaleMovieSegment,
                "ScaleMovieSegment(startPosition As Double, oldDuration As Double, newDuration As "
                "Double, showProgress As Boolean)"),
    ClassMethod(&ClearMovie, "Clear()"),
    ClassMethod(&CopyMovie, "Copy()"),
    ClassMethod(&CutMovie, "Cut()"),
    ClassMethod(&PasteMovie, "Paste()"),
    ClassMethod(&SetUndoEditState, "SetUndoEditState()"),
    ClassMethod(&SetRedoEditState, "SetRedoEditState()"),
    ClassMethod(&RestoreUndoEditState, "RestoreUndoEditState()"),
    ClassMethod(&RestoreRedoEditState, "RestoreRedoEditState()"),
    ClassMethod(&CommitChanges, "CommitChanges() As Boolean"),
    ClassMethod(&FlattenMovie,
                "Flatten(Destination As FolderItem, ResourceFork As Boolean, FastStart as "
                "Boolean, ShowProgress As Boolean)"),
};

// ---------------------------------------------------------------- MoviePlayer extension

template <class T>
zelk::PropertyDefinition VrProperty(const char* name,
                                    zelk::declared::Exactly<zelk::declared::TypeName<T>> type) {
  // Getter and setter are two instantiations of the same template. For VrProperty<double> they are
  // a function returning double from (Object, int32_t) and a void function taking (Object,
  // int32_t, double), where the int32_t is the property's param. The type of the second argument
  // is built from T, which ties the declared word to the C++ value type, so "Double" goes with
  // double and "Integer" with int32_t. Callers spell T out because it cannot be deduced from a
  // string literal.
  return Property<T>(name, type, &WithoutQuickTimeVr<T, Object, int32_t>,
                     &WithoutQuickTimeVr<void, Object, int32_t, T>);
}
// The properties backed by VrProperty<double> share one getter and one setter, so nothing in those
// functions tells QTVRZoom from QTVRPan. QTVRZoomSpeed and QTVRPanTiltSpeed cannot use the helper:
// they pair the shared Integer getter with a setter of their own. QTVRNodeCount is written out as
// well, because the helper would give it a setter and the property is read-only. To give one of
// these a real implementation, replace its row with a Property that names its own accessors.
const zelk::PropertyDefinition kPlayerProperties[] = {
    Property("Rate", "Double", &PlayerRate, &SetPlayerRate),
    Property("EditingEnabled", "Boolean", &PlayerEditingEnabled, &SetPlayerEditingEnabled),
    Property("SelStart", "Double", &PlayerSelStart, &SetPlayerSelStart),
    Property("SelLength", "Double", &PlayerSelLength, &SetPlayerSelLength),
    Property("PlaySelection", "Boolean", &PlayerPlaySelection, &SetPlayerPlaySelection),
    VrProperty<double>("QTVRZoom", "Double"),
    VrProperty<double>("QTVRZoomMax", "Double"),
    VrProperty<double>("QTVRZoomMin", "Double"),
    Property("QTVRZoomSpeed", "Integer", &WithoutQuickTimeVr<int32_t, Object, int32_t>,
             &SetPlayerZoomSpeed),
    VrProperty<double>("QTVRPan", "Double"),
    VrProperty<double>("QTVRPanMax", "Double"),
    VrProperty<double>("QTVRPanMin", "Double"),
    Property("QTVRPanTiltSpeed", "Integer", &WithoutQuickTimeVr<int32_t, Object, int32_t>,
             &SetPlayerPanTiltSpeed),
    VrProperty<double>("QTVRTilt", "Double"),
    VrProperty<double>("QTVRTiltMax", "Double"),
    VrProperty<double>("QTVRTiltMin", "Double"),
    VrProperty<int32_t>("QTVRNode", "Integer"),
    ReadOnlyProperty("QTVRNodeCount", "Integer", &WithoutQuickTimeVr<int32_t, Object, int32_t>),
};
// The template arguments mirror the declaration beside them: result type first, then Object for
// the player, then one type per declared parameter. QTVRHotSpotID(node, index) As Integer is thus
// <int32_t, Object, int32_t, int32_t>, and QTVRTriggerHotSpot, which returns nothing, starts with
// void. Change a declaration and its arguments together, or the host and the C++ function disagree
// about the call. The two node type methods have the same signature and so share one
// instantiation. Here the int32_t is a real argument, not a property's param.
const zelk::MethodDefinition kPlayerMethods[] = {
    ClassMethod(&PlayerClear, "Clear()"),
    ClassMethod(&PlayerCopy, "Copy()"),
    ClassMethod(&PlayerCut, "Cut()"),
    ClassMethod(&PlayerPaste, "Paste()"),
    ClassMethod(&PlayerTrim, "Trim()"),
    ClassMethod(&PlayerUndo, "Undo()"),
    ClassMethod(&WithoutQuickTimeVr<bool, Object, int32_t>,
                "QTVRNodeTypePanorama(node As Integer) As Boolean"),
    ClassMethod(&WithoutQuickTimeVr<bool, Object, int32_t>,
                "QTVRNodeTypeObject(node As Integer) As Boolean"),
    ClassMethod(&WithoutQuickTimeVr<int32_t, Object, int32_t, int32_t>,
                "QTVRHotSpotID(node As Integer, index as integer) As Integer"),
    ClassMethod(&WithoutQuickTimeVr<int32_t, Object, int32_t>,
                "QTVRHotSpotCount(nodeID As Integer) As Integer"),
    ClassMethod(&WithoutQuickTimeVr<void, Object, int32_t>,
                "QTVRTriggerHotSpot(hotSpotID As Integer)"),
    ClassMethod(&PlayerVrToggleHotSpotNames, "QTVRToggleHotSpotNames()"),
};

// ---------------------------------------------------------------- FolderItem extension

const zelk::MethodDefinition kFolderItemMethods[] = {
    ClassMethod(&CreateMovie, "CreateMovie() As EditableMovie"),
    ClassMethod(&OpenEditableMovie, "OpenEditableMovie() As EditableMovie"),
};

// ---------------------------------------------------------------- global methods

const zelk::MethodDefinition kGlobalMethods[] = {
    GlobalMethod(&GetQTGraphicsExporter,
                 "GetQTGraphicsExporter(format as string) As QTGraphicsExporter"),
    GlobalMethod(&GetQTSMPTEEffect, "GetQTSMPTEEffect(Id as integer) As QTEffect"),
    GlobalMethod(&GetQTCrossFadeEffect, "GetQTCrossFadeEffect() As QTEffect"),
};

// ---------------------------------------------------------------- the records

zelk::ClassDefinition9 gClasses[] = {
    zelk::ClassRecord9({.name = "QT3DAudio",
                        .instanceDataSize = kThreeDAudioBytes,
                        .constructor = &ConstructThreeDAudio,
                        .properties = kThreeDAudioProperties}),
    zelk::ClassRecord9(
        {.name = "QTEffect", .instanceDataSize = kEffectDataBytes, .destructor = &DestroyEffect}),
    zelk::ClassRecord9({.name = "QTEffectSequence",
                        .instanceDataSize = kEffectSequenceDataBytes,
                        .destructor = &DestroyEffectSequence,
                        .properties = kEffectSequenceProperties,
                        .methods = kEffectSequenceMethods}),
    zelk::ClassRecord9({.name = "QTUserData",
                        .instanceDataSize = kUserDataDataBytes,
                        .methods = kUserDataMethods}),
    zelk::ClassRecord9({.name = "QTTrack",
                        .instanceDataSize = kTrackDataBytes,
                        .destructor = &DestroyTrack,
                        .properties = kTrackProperties,
                        .methods = kTrackMethods}),
    zelk::ClassRecord9({.name = "QTVideoTrack",
                        .superclass = "QTTrack",
                        .instanceDataSize = sizeof(VideoTrackData),
                        .constructor = &ConstructVideoTrack,
                        .destructor = &DestroyVideoTrack,
                        .properties = kVideoTrackProperties,
                        .methods = kVideoTrackMethods,
                        .constants = kVideoTrackConstants,
                        .word15 = kEmptyText}),
    zelk::ClassRecord9({.name = "QTGraphicsExporter",
                        .instanceDataSize = kGraphicsExporterDataBytes,
                        .destructor = &DestroyGraphicsExporter,
                        .properties = kGraphicsExporterProperties,
                        .methods = kGraphicsExporterMethods}),
    zelk::ClassRecord9({.name = "QTSoundTrack",
                        .superclass = "QTTrack",
                        .instanceDataSize = kSoundTrackDataBytes,
                        .destructor = &DestroySoundTrack,
                        .properties = kSoundTrackProperties,
                        .methods = kSoundTrackMethods}),
    zelk::ClassRecord9({.name = "EditableMovie",
                        .superclass = "Movie",
                        .instanceDataSize = kEditableMovieDataBytes,
                        .destructor = &DestroyEditableMovie,
                        .properties = kEditableMovieProperties,
                        .methods = kEditableMovieMethods}),
};
// DataOf uses a ClassId as an index into gClasses, so the table and the enum must match row for
// row. With nine rows, ClassId::kEditableMovie has to be 8. Adding a class on one side alone stops
// the build here. The check compares the count and not the order, so two swapped rows would still
// compile and DataOf would then use the wrong record's offset.
static_assert(std::size(gClasses) == size_t(ClassId::kEditableMovie) + 1);

// These records name classes that are absent from gClasses and add members to them. They set no
// instance data size, constructor or destructor, so the extensions declare no storage of their own
// inside a player or folder item. ClassId has no bearing on this table, and DataOf cannot be used
// with its rows.
zelk::ClassDefinition9 gExtensions[] = {
    zelk::ClassRecord9(
        {.name = "MoviePlayer", .properties = kPlayerProperties, .methods = kPlayerMethods}),
    zelk::ClassRecord9({.name = "FolderItem", .methods = kFolderItemMethods}),
};

// The gate: hosts from 2007.04 always; older ones only in the development
// environment and from 5.9.
bool HostAccepted() {
  // The runtime question is put just to hosts below 2007.04. Version 2008.01 passes at the first
  // test. Version 2007.03 is refused inside a running application but passes in the development
  // environment, since it is above 5.9. Version 5.5 is refused in both places. The order of the
  // tests matters: with the 5.9 test first, 2007.03 would be let through in a running application
  // too.
  const double version = zelk::HostVersion();
  if (version >= 2007.04) return true;
  if (CallHost<abi::InRuntime>()) return false;
  return version >= 5.9;
}

}  // namespace

// The result is the object's address plus the offset held in that class's record: with an offset
// of 40, the data starts 40 bytes into the object. The initialisers in gClasses do not set this
// offset, so it is read from the live record on each call and is of use once the class has been
// registered. The object must be non-null and belong to the class named by id or to a subclass of
// it. For a subclass object, the id decides whose block comes back, the superclass's or its own.
uint8_t* DataOf(Object self, ClassId id) {
  return static_cast<uint8_t*>(self) + gClasses[size_t(id)].common.instanceDataOffset;
}

// This asks the same QuickTime() object that the entry point binds, so the answer means something
// after Bind has run. On a host that the gate refuses, Bind is not reached.
bool HasQuickTime21() { return QuickTime().hasQuickTime21(); }

}  // namespace movieedit

// The host calls this to load the plugin and passes in the means of finding its own functions. The
// steps build on one another: resolver, plugin version, gate, QuickTime, then classes, extensions
// and global methods. Moving a step up can make it depend on something that is not ready yet.
ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  using namespace movieedit;
  // This has to come first, because the CallHost lines below, and the one inside HostAccepted,
  // need the resolver to reach the host.
  zelk::SetHostResolver(resolver);
  // The version is reported before the gate, so a refused host receives it too. The 9 goes with
  // the ClassDefinition9 records registered below; keep the two in step if the record layout
  // changes.
  CallHost<abi::RegisterPluginVersion>(9);
  // Leaving here means that QuickTime is not started and no class, extension or global method is
  // registered, so host code sees none of the names declared above.
  if (!HostAccepted()) return;
  // QuickTime requires EnterMovies before other Movie Toolbox calls, so it runs ahead of the
  // binding step and of the handlers that become reachable after registration.
  CallHost<abi::EnterMovies>();
  // Binding comes before registration because host code can reach the handlers once their classes
  // are known, and HasQuickTime21 must have its answer by then.
  QuickTime().Bind();  // the version query sets hasQuickTime21 and hasQuickTime3
  // The loop takes references so that the host side gets the address of the record in gClasses
  // itself, the one DataOf reads its offset from. Iterating by value would pass the address of a
  // copy that is gone after one pass. Rows go in table order, which puts QTTrack ahead of
  // QTVideoTrack and QTSoundTrack, the two that name it as superclass.
  for (zelk::ClassDefinition9& record : gClasses) zelk::RegisterDefinition(&record);
  // Extensions follow the classes because their declarations use them: CreateMovie and
  // OpenEditableMovie return an EditableMovie, which is registered by this point.
  for (zelk::ClassDefinition9& record : gExtensions) zelk::RegisterExtension(&record);
  // The global methods come last since their declarations return QTGraphicsExporter and QTEffect,
  // both registered above. QTEffect's own record lists no methods or properties, so its objects
  // serve as values to pass on, for instance to the QTEffectSequence constructor. The address
  // passed is that of the static table row, so it stays valid after this function returns.
  for (const zelk::MethodDefinition& method : kGlobalMethods)
    CallHost<abi::RegisterMethod>(&method);
}
