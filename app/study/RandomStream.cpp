/*
 * Draws bounded integers and shuffles from one engine; a call advances that engine, so the order
 * of calls decides the numbers.
 */
#include "study/RandomStream.h"

#include <limits>
#include <utility>

namespace welltest::app {

std::uint64_t RandomStream::below(std::uint64_t n) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // For n = 10 the limit is max - 6, which leaves a whole number of tens.
    const std::uint64_t limit = max - (max % n + 1) % n;  // largest multiple of n, less one
    std::uint64_t x = engine_();
    while (x > limit) x = engine_();
    return x % n;
}

std::vector<int> randomPermutation(int n, RandomStream& random) {
    std::vector<int> p(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) p[i] = i;
    for (int i = n - 1; i > 0; --i) std::swap(p[i], p[random.below(static_cast<std::uint64_t>(i) + 1)]);
    return p;
}

}  // namespace welltest::app
