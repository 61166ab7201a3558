// geomtypes: the Point and Rect value classes, registered in that order.
#include "geometry.h"
#include "zelk/registration.h"

namespace {

zelk::ClassDefinition* const kClasses[] = {&geomtypes::gPointClass, &geomtypes::gRectClass};

}  // namespace

ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  zelk::EnterClassDeliverable(resolver, kClasses);
}
