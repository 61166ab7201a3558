// curlfx: the registration table, in registration order (the progress
// interface where the host needs it, PageCurlParams, then PageCurl).
#include "curlfx.h"

#include "page_curl_params.h"
#include "zelk/declared.h"
#include "zelk/registration.h"

namespace {

const zelk::MethodDefinition kMethods[] = {
    zelk::GlobalMethod(
        &curlfx::PageCurl,
        "PageCurl(src as Picture,cornerNumber as Integer,params as PageCurlParams) as Picture"),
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
