#include <type_traits>

#include "zelk/declared.h"
#include "zelk/registration.h"

namespace zelk {
namespace {

// The implementing object supplies the routine, so the routine word is 0.
const MethodDefinition kProgressMethods[] = {
    InterfaceMethod<std::remove_pointer_t<ProgressRoutine>>(
        "OnProgress(value as Integer,total as Integer)"),
};

InterfaceDefinition gProgressInterface = {kInterfaceVersion8, "IProgressHandler", kProgressMethods,
                                          1};

}  // namespace

InterfaceDefinition* ProgressInterfaceDefinition() { return &gProgressInterface; }

}  // namespace zelk
