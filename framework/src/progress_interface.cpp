#include "zelk/registration.h"

namespace zelk {
namespace {

// The implementing object supplies the routine, so the routine word is 0.
const MethodDefinition kProgressMethods[] = {
    {nullptr, nullptr, "OnProgress(value as Integer,total as Integer)", 0},
};

InterfaceDefinition gProgressInterface = {kInterfaceVersion8, "IProgressHandler", kProgressMethods,
                                          1};

}  // namespace

InterfaceDefinition* ProgressInterfaceDefinition() { return &gProgressInterface; }

}  // namespace zelk
