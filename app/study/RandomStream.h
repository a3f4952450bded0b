// Seeded random numbers that are the same on every machine and with every
// compiler: the 64-bit Mersenne Twister, whose output sequence the C++
// standard fixes, turned into doubles and integers by explicit arithmetic.
// (The std::*_distribution classes are not used: each standard library
// picks its own algorithm for them, so their numbers differ between
// platforms.)
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace welltest::app {

class RandomStream {
public:
    explicit RandomStream(std::uint64_t seed) : engine_(seed) {}

    // Uniform in the open interval (0, 1), on a grid of 2^-53: never 0 or
    // 1, so that the quantile of an unbounded distribution stays finite.
    double uniform() { return (static_cast<double>(engine_() >> 11) + 0.5) * 0x1p-53; }

    // Uniform integer in [0, n), n > 0, without the bias of a plain modulo
    // (draws in the incomplete last block are rejected).
    std::uint64_t below(std::uint64_t n);

private:
    std::mt19937_64 engine_;
};

// A random permutation of 0 … n-1 (Fisher–Yates, from the top).
std::vector<int> randomPermutation(int n, RandomStream& random);

}  // namespace welltest::app
