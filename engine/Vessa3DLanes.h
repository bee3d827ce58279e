#pragma once
// Four floats side by side (the compiler's vector extension), for the loops that make the same
// sum on x, y and z at once, and four of an object's floats read or written at a byte offset.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace lanes {

using Floats = float __attribute__((vector_size(16)));
using Words = uint32_t __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));

template <size_t At, class T> Floats Load(const T& object) {
  static_assert(std::is_trivially_copyable_v<T> && At + sizeof(Floats) <= sizeof(T));
  Floats v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&object) + At, sizeof v);
  return v;
}

template <size_t At, class T> void Store(T& object, Floats v) {
  static_assert(std::is_trivially_copyable_v<T> && At + sizeof(Floats) <= sizeof(T));
  std::memcpy(reinterpret_cast<unsigned char*>(&object) + At, &v, sizeof v);
}

// The first three lanes of a and the fourth of b.
inline Floats FirstThree(Floats a, Floats b) {
  const Words m{~0u, ~0u, ~0u, 0};
  return Floats((Words(a) & m) | (Words(b) & ~m));
}

} // namespace lanes
