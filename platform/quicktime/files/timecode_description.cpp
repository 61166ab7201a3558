/*
 * Converts a time code description between its file and memory layouts by adding or removing the
 * word that counts the source bytes, then renewing the size at its start.
 */
#include "timecode_description.h"

#include <cstring>

namespace zelkqt::standin {
namespace {

constexpr size_t kSourceAt = offsetof(TimeCodeDescription, srcRef);
constexpr size_t kWordBytes = 4;

void PutWord(Bytes& d, size_t at, int32_t v) { std::memcpy(d.data() + at, &v, kWordBytes); }

}  // namespace

void TimeCodeDescriptionFromFileLayout(Bytes& d) {
  if (d.size() < kSourceAt) return;
  // Counted before the insertion adds 4: a 50-byte description gives 16.
  int32_t sourceBytes = int32_t(d.size() - kSourceAt);
  d.insert(d.begin() + kSourceAt, kWordBytes, 0);
  PutWord(d, 0, int32_t(d.size()));
  PutWord(d, kSourceAt, sourceBytes);
}

void TimeCodeDescriptionToFileLayout(Bytes& d) {
  if (d.size() < sizeof(TimeCodeDescription)) return;
  d.erase(d.begin() + kSourceAt, d.begin() + kSourceAt + kWordBytes);
  PutWord(d, 0, int32_t(d.size()));
}

}  // namespace zelkqt::standin
