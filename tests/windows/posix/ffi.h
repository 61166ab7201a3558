// The part of libffi's call interface that the host stand-in uses, for the
// Windows build of the test host, where Debian has no libffi: calls of cdecl
// routines on 32-bit x86 whose arguments are 32-bit words, floats and doubles
// and whose result is one of those or nothing.
//
// A cdecl caller pushes the arguments right to left, so the routine finds
// them in order at increasing addresses, each widened to whole 32-bit words;
// the caller removes them afterwards. Passing one structure of words by
// value lays out exactly that stack, and words past the routine's own
// arguments are never read, so a call through a pointer taking a Frame
// reaches any routine of up to kFrameWords words of arguments. Integer and
// pointer results come back in eax (a Boolean in al), float and double
// results on the x87 stack, which the compiler reads according to the
// pointer's result type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if !defined(_WIN32) || !defined(__i386__)
#error "this call interface is for 32-bit Windows builds; elsewhere use libffi"
#endif

enum ffi_status { FFI_OK = 0, FFI_BAD_TYPEDEF, FFI_BAD_ABI };
enum ffi_abi { FFI_DEFAULT_ABI = 1 };

struct ffi_type {
  enum Kind { kVoid, kWord, kByte, kFloat, kDouble } kind;
};

inline ffi_type ffi_type_void{ffi_type::kVoid};
inline ffi_type ffi_type_sint32{ffi_type::kWord};
inline ffi_type ffi_type_pointer{ffi_type::kWord};
inline ffi_type ffi_type_uint8{ffi_type::kByte};
inline ffi_type ffi_type_float{ffi_type::kFloat};
inline ffi_type ffi_type_double{ffi_type::kDouble};

typedef uint32_t ffi_arg;

struct ffi_cif {
  unsigned count;
  ffi_type* result;
  ffi_type** arguments;
};

#define FFI_FN(f) (reinterpret_cast<void (*)()>(f))

inline ffi_status ffi_prep_cif(ffi_cif* cif, ffi_abi abi, unsigned count, ffi_type* result,
                               ffi_type** arguments) {
  if (abi != FFI_DEFAULT_ABI) return FFI_BAD_ABI;
  unsigned words = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (arguments[i]->kind == ffi_type::kVoid) return FFI_BAD_TYPEDEF;
    words += arguments[i]->kind == ffi_type::kDouble ? 2 : 1;
  }
  constexpr unsigned kFrameWords = 32;
  if (words > kFrameWords) return FFI_BAD_TYPEDEF;
  *cif = {count, result, arguments};
  return FFI_OK;
}

namespace zelk_ffi {

struct Frame {
  uint32_t words[32];
};

}  // namespace zelk_ffi

inline void ffi_call(ffi_cif* cif, void (*routine)(), void* result, void** values) {
  using zelk_ffi::Frame;
  Frame frame{};
  unsigned word = 0;
  for (unsigned i = 0; i < cif->count; ++i) {
    switch (cif->arguments[i]->kind) {
      case ffi_type::kByte:
        frame.words[word++] = *static_cast<const uint8_t*>(values[i]);
        break;
      case ffi_type::kDouble:
        std::memcpy(&frame.words[word], values[i], 8);
        word += 2;
        break;
      default:  // a word, a pointer or a float: four bytes as they stand
        std::memcpy(&frame.words[word++], values[i], 4);
        break;
    }
  }
  switch (cif->result->kind) {
    case ffi_type::kVoid:
      reinterpret_cast<void (*)(Frame)>(routine)(frame);
      break;
    case ffi_type::kDouble: {
      const double value = reinterpret_cast<double (*)(Frame)>(routine)(frame);
      std::memcpy(result, &value, sizeof value);
      break;
    }
    case ffi_type::kFloat: {
      const float value = reinterpret_cast<float (*)(Frame)>(routine)(frame);
      std::memcpy(result, &value, sizeof value);
      break;
    }
    default: {  // a Boolean is in the low byte, which comes first in memory
      const ffi_arg value = reinterpret_cast<uint32_t (*)(Frame)>(routine)(frame);
      std::memcpy(result, &value, sizeof value);
      break;
    }
  }
}
