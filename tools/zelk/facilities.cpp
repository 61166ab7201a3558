#include "facilities.h"

namespace zelk::script {
namespace {

// The host stand-in of this build has no picture, folder item or memory
// block support that zelk can reach; every facility says so.
class UnavailableFacilities : public Facilities {
 public:
  bench::ObjectRef LoadPicture(const std::string&) override { NoPictures(); }
  void SavePicture(const bench::ObjectRef&, const std::string&) override { NoPictures(); }
  bench::ObjectRef NewPicture(int32_t, int32_t, int32_t) override { NoPictures(); }
  bench::ObjectRef FolderItem(const std::string&) override {
    throw FacilityError("folder items are not available in this build");
  }
  bench::ObjectRef NewMemoryBlock(int32_t) override {
    throw FacilityError("memory blocks are not available in this build");
  }

 private:
  [[noreturn]] static void NoPictures() {
    throw FacilityError("pictures are not available in this build");
  }
};

}  // namespace

bool Facilities::IsHostTypeName(std::string_view name) {
  for (std::string_view known : {"Picture", "FolderItem", "MemoryBlock"})
    if (bench::SameName(known, name)) return true;
  return false;
}

std::unique_ptr<Facilities> MakeFacilities(bench::Host& /*host*/) {
  return std::make_unique<UnavailableFacilities>();
}

}  // namespace zelk::script
