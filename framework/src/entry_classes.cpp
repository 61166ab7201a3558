#include "zelk/host_routines.h"
#include "zelk/registration.h"

namespace zelk {

void EnterClassDeliverable(HostResolver resolver, std::span<ClassDefinition* const> classes) {
  SetHostResolver(resolver);
  host::RegisterPluginVersion(kImagingInterfaceVersion);
  (void)HostVersion();  // asked once, as hosts expect; no threshold applies
  for (ClassDefinition* definition : classes) {
    definition->flags |= kValueClassFlag;
    RegisterDefinition(definition);
  }
}

}  // namespace zelk
