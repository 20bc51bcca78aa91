// Bytes that do not pack, the same for the same seed on every platform
// (std::mt19937 is fully specified), for tests and benchmarks that need
// pictures, blobs or filler.
#pragma once

#include <cstddef>
#include <random>
#include <string>

// n bytes: the low byte of each of the generator's numbers from seed.
inline std::string Random(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(g());
    return s;
}
