/*
 * Each known name is scored against the given one by edit distance, and the closest is kept if it
 * lies within a limit that grows with the given name's length. didYouMean builds its text from
 * nearestName; the set overload copies the names to a vector for the other overload, which calls
 * editDistance for each.
 */
#include "model/NearestName.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace welltest::app {

std::size_t editDistance(const std::string& a, const std::string& b) {
    const auto same = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    };
    const std::size_t n = a.size(), m = b.size();
    // Three rows of the table: two back for a swap of neighbours.
    std::vector<std::size_t> before(m + 1), previous(m + 1), current(m + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = same(a[i - 1], b[j - 1]) ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // After both swaps before holds row i - 1 and previous row i; current is an old row that
        // the next pass overwrites in full.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[m];
}

std::string nearestName(const std::string& given, const std::vector<std::string>& known) {
    const std::size_t allowed = given.size() <= 4 ? 1 : given.size() <= 8 ? 2 : 3;
    std::string best;
    // Starting one past the limit lets a single strict comparison refuse distant names and keep
    // the first of equals: 5 letters allow 2 edits, so a distance of 3 is not less than 3.
    std::size_t bestDistance = allowed + 1;
    for (const std::string& name : known) {
        const std::size_t d = editDistance(given, name);
        if (d < bestDistance) {
            best = name;
            bestDistance = d;
        }
    }
    return best;
}

std::string nearestName(const std::string& given, const std::set<std::string>& known) {
    return nearestName(given, std::vector<std::string>(known.begin(), known.end()));
}

std::string didYouMean(const std::string& given, const std::set<std::string>& known) {
    const std::string name = nearestName(given, known);
    return name.empty() ? "" : "; did you mean \"" + name + "\"?";
}

}  // namespace welltest::app
