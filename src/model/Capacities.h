// Fixed capacities of one solver call. Node and element numbers start at 1,
// so a table of N slots holds numbers 1 … N − 1.
#pragma once

namespace welltest {

inline constexpr int kNodeSlots = 60000;        // node numbers 1 … 59999
inline constexpr int kElementSlots = 120000;    // element numbers 1 … 119999
inline constexpr int kMaxNodeNumber = kNodeSlots - 1;
inline constexpr int kMaxElementNumber = kElementSlots - 1;
inline constexpr int kTimeNodeCapacity = 1000;  // indices 0 … 999
inline constexpr int kNeighbourCapacity = 40;   // matrix entries per node, itself included

// Tolerance of every point-on-segment test made while tagging.
inline constexpr double kTaggingTolerance = 0.001;
// Circle test: |d² − r²| below this many m² puts a node on the circle.
inline constexpr double kCircleTolerance = 0.000001;

}  // namespace welltest
