// curlfx: the registration table, in registration order (the progress
// interface where the host needs it, PageCurlParams, then PageCurl).
#include "curlfx.h"

#include "page_curl_params.h"
#include "zelk/registration.h"

namespace {

using zelk::RoutineOf;

const zelk::MethodDefinition kMethods[] = {
    {RoutineOf(&curlfx::PageCurl), nullptr,
     "PageCurl(src as Picture,cornerNumber as Integer,params as PageCurlParams) as Picture", 0},
};

const zelk::ImagingDeliverable kCurlfx = {
    .lowestHostVersion = 4.0,
    .registersProgressInterface = true,
    .readsGeometry = true,
    .settingsClass = &curlfx::gPageCurlParamsClass,
    .methods = kMethods,
};

}  // namespace

ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  zelk::EnterImagingDeliverable(resolver, kCurlfx);
}
