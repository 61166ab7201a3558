// QuickTimeLibrary: finds "QuickTime.qts", binds its three entry points and
// routes every QuickTime call through the dispatcher.
//
// Binding is lazy. Until all three entry points are bound, every call first
// tries again; a call made while the dispatcher is unbound does nothing and
// returns quickTimeUnbound (-2095). Once bound, the library stays loaded for
// the life of this object (the plugins' own instance lives until the process
// ends). Not thread-safe: the movie plugins run on the host's thread.
#pragma once

#include <stdint.h>
#include <windows.h>
#include <zelkqt/quicktime_types.h>

#include <type_traits>

namespace zelkqt {

using DispatcherProc = int32_t(ZELKQT_CDECL*)(int32_t selector, ...);

class QuickTimeLibrary {
 public:
  static constexpr const char* kLibraryName = "QuickTime.qts";
  static constexpr const char* kRegistryKey = "Software\\Apple Computer, Inc.\\QuickTime";
  static constexpr const char* kRegistryValue = "QuickTime.qts folder";

  QuickTimeLibrary() = default;
  // Releases the library it loaded (tests make their own instances).
  ~QuickTimeLibrary();
  QuickTimeLibrary(const QuickTimeLibrary&) = delete;
  QuickTimeLibrary& operator=(const QuickTimeLibrary&) = delete;

  // The instance of this plugin: created on first use, never destroyed.
  static QuickTimeLibrary& Process();

  // Finds and binds QuickTime unless already bound; on the first success it
  // also queries the version flags. True when all three entry points are bound.
  bool Bind();
  bool IsBound() const { return dispatcher_ && callComponent_ && callComponentWithStorage_; }

  // Set once, at the first successful binding, from the 'qtim' answer.
  bool hasQuickTime21() const { return hasQuickTime21_; }
  bool hasQuickTime3() const { return hasQuickTime3_; }

  // The module that was bound, or null.
  HMODULE module() const { return module_; }

  // One QuickTime call: each argument travels as one 32-bit word, exactly
  // as many as the selector says.
  template <Selector selector, typename... Args>
  int32_t Call(Args... args) {
    static_assert(sizeof...(Args) == ArgumentWords(selector),
                  "wrong argument count for this selector");
    if (!IsBound() && !Bind()) return quickTimeUnbound;
    return dispatcher_(int32_t(selector), Word(args)...);
  }

  // A component call through the dispatcher: the parameter block holds the
  // flags byte, the parameter size, the 16-bit selector and the arguments.
  template <typename... Args>
  int32_t CallComponent(ComponentInstance instance, int16_t what, Args... args) {
    static_assert(sizeof...(Args) <= 8, "a component call takes at most 8 words");
    ComponentParameters block{};
    block.flags = 0;
    block.paramSize = uint8_t(sizeof...(Args) * 4);
    block.what = what;
    int32_t words[sizeof...(Args) + 1] = {int32_t(Word(args))...};
    for (size_t i = 0; i < sizeof...(Args); ++i) block.params[i] = words[i];
    return Call<Selector::ComponentCall>(instance, &block);
  }

 private:
  template <typename T>
  static uint32_t Word(T value) {
    static_assert(sizeof(T) <= 4, "QuickTime arguments are 32-bit words");
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
      return uint32_t(reinterpret_cast<uintptr_t>(value));
    } else if constexpr (std::is_enum_v<T>) {
      return uint32_t(std::underlying_type_t<T>(value));
    } else if constexpr (std::is_signed_v<T>) {
      return uint32_t(int32_t(value));  // 16-bit values sign-extended
    } else {
      return uint32_t(value);
    }
  }

  HMODULE LoadFromSearch();
  void QueryVersion();

  HMODULE module_ = nullptr;
  DispatcherProc dispatcher_ = nullptr;
  FARPROC callComponent_ = nullptr;
  FARPROC callComponentWithStorage_ = nullptr;
  bool hasQuickTime21_ = false;
  bool hasQuickTime3_ = false;
};

}  // namespace zelkqt
