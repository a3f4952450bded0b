// The known name nearest a misspelt one, for "did you mean ...?".
//
// Distance: the optimal-string-alignment edit distance (insertions,
// deletions, substitutions and swaps of neighbours, each 1), letters
// compared without case. A name is offered only when it is close for its
// length (at most 1 edit up to 4 letters, 2 up to 8, 3 beyond), so that an
// unrelated word is refused without a wild guess.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace welltest::app {

// Edit distance between a and b as described above.
std::size_t editDistance(const std::string& a, const std::string& b);

// The nearest of `known` to `given`, or "" when none is close enough.
std::string nearestName(const std::string& given, const std::vector<std::string>& known);
std::string nearestName(const std::string& given, const std::set<std::string>& known);

// "; did you mean \"permeability\"?" for the nearest name, or "".
std::string didYouMean(const std::string& given, const std::set<std::string>& known);

}  // namespace welltest::app
