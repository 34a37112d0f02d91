#pragma once
// Whether the tests and the programs are built with AddressSanitizer. Its
// allocator keeps freed memory in quarantine and adds shadow memory, so what
// a process holds (its allocator's counts, its resident set) says nothing of
// what the program itself holds: memory bounds are judged without it.

namespace pel::test {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitized = true;
#else
constexpr bool kAddressSanitized = false;
#endif

}  // namespace pel::test
