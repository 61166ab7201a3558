// QTChapterTrackXKT: a track (QTTrackXKT's data) that holds chapter names.
#include "not_built.h"

namespace movieinspect {
namespace {

HostString ChapterText(HostObject, int32_t) { return nullptr; }

}  // namespace

ClassMembers ChapterTrackMembers() {
  static const zelk::MethodDefinition methods[] = {
      zelk::ClassMethod(&ChapterText, "ChapterText(Time as integer) as string"),
  };
  return {{}, methods};
}

}  // namespace movieinspect
