// Reads arguments from standard input as raw doubles (one per call, or two
// for Atan2 and Pow: y then x, x then y, as the function takes them) and
// writes each result as a raw double, for the accuracy check against an
// arbitrary-precision reference (maths_accuracy.py).
#include <cstdio>
#include <cstring>

#include "zelk/maths.h"

namespace {

struct Function {
  const char* name;
  double (*one)(double);
  double (*two)(double, double);
};

constexpr Function kFunctions[] = {
    {"sin", &zelk::maths::Sin, nullptr},     {"cos", &zelk::maths::Cos, nullptr},
    {"atan", &zelk::maths::Atan, nullptr},   {"acos", &zelk::maths::Acos, nullptr},
    {"atan2", nullptr, &zelk::maths::Atan2}, {"pow", nullptr, &zelk::maths::Pow},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: maths_probe sin|cos|atan|acos|atan2|pow < arguments\n");
    return 2;
  }
  for (const Function& f : kFunctions) {
    if (std::strcmp(f.name, argv[1]) != 0) continue;
    double a[2];
    const size_t arity = f.one != nullptr ? 1 : 2;
    while (std::fread(a, sizeof(double), arity, stdin) == arity) {
      const double result = arity == 1 ? f.one(a[0]) : f.two(a[0], a[1]);
      std::fwrite(&result, sizeof result, 1, stdout);
    }
    return 0;
  }
  std::fprintf(stderr, "maths_probe: no function %s\n", argv[1]);
  return 2;
}
