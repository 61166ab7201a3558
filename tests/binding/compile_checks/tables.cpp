// Registration tables and host routines the build must accept, and, with
// one CHECK_* macro defined, one it must refuse (tests/binding/CMakeLists.txt
// lists each with the diagnostic that names why).
#include <cstdint>

#include "offered_routine.h"
#include "zelk/binding.h"
#include "zelk/declared.h"

namespace {

using zelk::HostObject;
using zelk::HostString;

// Routines of every shape a table registers.
HostObject Effect(HostObject, int32_t, double, uint32_t, bool, HostObject) { return nullptr; }
// The three pointers answer to the ByRef parameters of its declaration and the plain bool to
// `negate`, whose default value does not change the C++ type.
bool Exchange(int32_t*, double*, HostString*, bool) { return false; }
HostString Named(HostString) { return nullptr; }
// The leading HostObject is the instance, which a class method's declaration leaves out, so three
// C++ parameters match the two in "Offset(dx as Integer, dy as Integer)". Registered as a global
// method, the same text is one parameter short.
void Offset(HostObject, int32_t, int32_t) {}
int32_t Layer(HostObject) { return 0; }
void SetLayer(HostObject, int32_t) {}
// Property accessors carry an int32_t between the instance and the value; the property's declared
// name and type say nothing of it.
int32_t WidthGetter(HostObject, int32_t) { return 0; }
void WidthSetter(HostObject, int32_t, int32_t) {}
// A Boolean property hands over its value as uint8_t, whereas the Boolean method parameters above
// are bool.
void ShadingSetter(HostObject, int32_t, uint8_t) {}
void Construct(HostObject) {}
// Has no HostObject first, so it must be refused as a class method even though "Sum(b as Integer)"
// fits what follows its first parameter. It is used in one CHECK_* branch, hence maybe_unused.
[[maybe_unused]] int32_t Sum(int32_t a, int32_t b) { return a + b; }

// The host's side: a body of the contract's type, host first.
HostObject NewPicture(zelk::simhost::Host&, int32_t, int32_t, int32_t) { return nullptr; }

// Without a macro the whole table must compile, although its texts mix keyword case and spacing
// ("ByRef" and "byref"). A CHECK_* branch appends one entry to refuse: CHECK_SWAPPED_PARAMETERS,
// for example, declares Double before Integer while Effect takes int32_t before double.
const zelk::MethodDefinition kMethods[] = {
    zelk::GlobalMethod(&Effect,
                       "Effect(src as Picture,level as Integer, amount as double,tint as Color,"
                       "fast as Boolean,progress as IProgressHandler) as Picture"),
    zelk::GlobalMethod(&Exchange,
                       "Exchange(ByRef a as Integer, ByRef b as Double, byref name As String, "
                       "negate as Boolean = false) As Boolean"),
    zelk::GlobalMethod(&Named, "Named(text as string) as String"),
    zelk::ClassMethod(&Offset, "Offset(dx as Integer, dy as Integer)", zelk::kValueClassFlag),
    zelk::ClassMethod(&Construct, "Thing()"),
    zelk::ClassMethod(&Layer, "Depth as integer"),
    zelk::AssignableMethod(&Layer, &SetLayer, "Layer as integer"),
    zelk::InterfaceMethod<void(HostObject, int32_t, int32_t)>(
        "OnProgress(value as Integer,total as Integer)"),
#if defined(CHECK_SWAPPED_PARAMETERS)
    zelk::GlobalMethod(&Effect,
                       "Effect(src as Picture,amount as Double,level as Integer,tint as Color,"
                       "fast as Boolean,progress as IProgressHandler) as Picture"),
#elif defined(CHECK_MISSING_PARAMETER)
    zelk::GlobalMethod(&Effect,
                       "Effect(src as Picture,level as Integer,amount as Double,tint as Color,"
                       "fast as Boolean) as Picture"),
#elif defined(CHECK_WRONG_RESULT)
    zelk::GlobalMethod(&Named, "Named(text as String) as Integer"),
#elif defined(CHECK_MISSING_RESULT)
    zelk::GlobalMethod(&Named, "Named(text as String)"),
#elif defined(CHECK_BYREF_NOT_A_POINTER)
    zelk::GlobalMethod(&Named, "Named(ByRef text as String) as String"),
#elif defined(CHECK_STRING_AS_OBJECT)
    zelk::GlobalMethod(&Named, "Named(text as FolderItem) as String"),
#elif defined(CHECK_CLASS_METHOD_WITHOUT_INSTANCE)
    zelk::ClassMethod(&Sum, "Sum(b as Integer) as Integer"),
#elif defined(CHECK_GLOBAL_METHOD_WITH_INSTANCE)
    zelk::GlobalMethod(&Offset, "Offset(dx as Integer, dy as Integer)"),
#elif defined(CHECK_UNREADABLE_DECLARATION)
    zelk::GlobalMethod(&Named, "Named(text String) as String"),
#endif
};

// WidthGetter returns int32_t, so it fits the Integer property "Width" but must be refused for the
// Double "Ratio".
const zelk::PropertyDefinition kProperties[] = {
    zelk::Property("Width", "Integer", &WidthGetter, &WidthSetter),
    zelk::WriteOnlyProperty("Shading", "Boolean", &ShadingSetter),
    zelk::DirectProperty("Frame", "Integer", 56),
#if defined(CHECK_PROPERTY_TYPE)
    zelk::ReadOnlyProperty("Ratio", "Double", &WidthGetter),
#endif
};

// One text holds both name and value with an equals sign between them, so "DepthBest" alone leaves
// no value to read.
const zelk::ConstantDefinition kConstants[] = {
    zelk::Constant("CodecNone = \"raw \""),
    zelk::Constant("DepthBest = 0"),
#if defined(CHECK_CONSTANT_WITHOUT_VALUE)
    zelk::Constant("DepthBest"),
#endif
};

zelk::ClassDefinition9 gThing = zelk::ClassRecord9({
    .name = "Thing",
    .instanceDataSize = 4,
    .constructor = &Construct,
    .properties = kProperties,
    .methods = kMethods,
    .constants = kConstants,
});

#if defined(CHECK_HOST_BODY_OF_ANOTHER_TYPE)
// Takes one int32_t fewer than NewPicture above, so it cannot stand in for that routine.
void* WrongNewPicture(zelk::simhost::Host&, int32_t, int32_t) { return nullptr; }
#endif

// Compiling this function is the whole check; nothing here calls it, hence maybe_unused.
[[maybe_unused]] void UseTheContract(zelk::simhost::Host& host) {
  // The body is passed as a template argument, so its type is known and can be refused while
  // compiling.
  zelk::simhost::OfferRecorded<zelk::abi::NewPicture, zelk::simhost::kNoDetail, &NewPicture>(host);
  (void)zelk::CallHost<zelk::abi::NewPicture>(1, 2, 32);
  zelk::CallHost<zelk::abi::LockObject, zelk::abi::Binding::kLazy>(nullptr);
#if defined(CHECK_HOST_BODY_OF_ANOTHER_TYPE)
  zelk::simhost::OfferRecorded<zelk::abi::NewPicture, zelk::simhost::kNoDetail, &WrongNewPicture>(
      host);
#elif defined(CHECK_HOST_ROUTINE_OF_ANOTHER_TYPE)
  // Named takes one HostString, while the contract's NewPicture takes three int32_t.
  host.Offer<zelk::abi::NewPicture>(&Named);
#elif defined(CHECK_PLUGIN_CALL_OF_ANOTHER_TYPE)
  (void)zelk::CallHost<zelk::abi::NewPicture>(1, 2);
#endif
}

}  // namespace
