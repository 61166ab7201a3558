// QT3DAudio: 3D sound settings, kept word for word as the first 21 words of
// QuickTime's localisation record (Doubles as single floats), each property
// clamped as it is set.
#include <cstring>

#include "movieedit.h"

namespace movieedit {
namespace {

// Words of the record by the index a property passes as its param.
uint8_t* WordAt(Object self, int32_t word) {
  return reinterpret_cast<uint8_t*>(&ThreeDAudioOf(self)) + 4 * word;
}
float FloatAt(Object self, int32_t word) {
  float value;
  std::memcpy(&value, WordAt(self, word), 4);
  return value;
}
void PutFloat(Object self, int32_t word, float value) {
  std::memcpy(WordAt(self, word), &value, 4);
}
void PutInteger(Object self, int32_t word, int32_t value) {
  std::memcpy(WordAt(self, word), &value, 4);
}

constexpr int32_t kSourceModeWord = offsetof(qt::SSpLocalizationData, sourceMode) / 4;
constexpr int32_t kUnfilteredSourceMode = 2;  // what a distance of 0 or less selects

}  // namespace

void ConstructThreeDAudio(Object self) {
  qt::SSpLocalizationData& audio = ThreeDAudioOf(self);
  audio.roomReflectivity = -1.0f;
  audio.referenceDistance = 1.0f;
  audio.distance = 1.0f;
  audio.projectionAngle = 1.0f;
}

bool AudioCPULoad(Object self, int32_t) { return *WordAt(self, 0) != 0; }
void SetAudioCPULoad(Object self, int32_t, bool on) { PutInteger(self, 0, on ? 1 : 0); }

int32_t AudioInteger(Object self, int32_t word) {
  int32_t value;
  std::memcpy(&value, WordAt(self, word), 4);
  return value;
}
void SetAudioMedium(Object self, int32_t word, int32_t value) {
  PutInteger(self, word, value == 0 || value == 1 ? value : 0);
}
void SetAudioSourceMode(Object self, int32_t word, int32_t value) {
  PutInteger(self, word, value >= 0 && value <= 3 ? value : 0);
}

double AudioFloat(Object self, int32_t word) { return FloatAt(self, word); }
void SetAudioFloat(Object self, int32_t word, double value) { PutFloat(self, word, float(value)); }
void SetAudioHumidity(Object self, int32_t word, double value) {
  PutFloat(self, word, value < 0 ? 0.0f : value > 100 ? 100.0f : float(value));
}
void SetAudioRoomReflectivity(Object self, int32_t word, double value) {
  PutFloat(self, word, value >= 0 ? -1.0f : float(value));
}
void SetAudioLocationDistance(Object self, int32_t word, double value) {
  if (value > 0) return PutFloat(self, word, float(value));
  PutInteger(self, kSourceModeWord, kUnfilteredSourceMode);
  PutFloat(self, word, 0.0f);
}

}  // namespace movieedit
