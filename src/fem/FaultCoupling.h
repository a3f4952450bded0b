// Leaky faults of zero width: the interface conductance between the two
// copies of every split fault node (SolverOptions::faultCouplings),
//
//     K_aa += c,  K_bb += c,  K_ab = K_ba −= c,
//
// steps:
//   1. once per run, every pair's two entries (a, b) and (b, a) join the
//      neighbour lists (appended to the rows, after the triangles' entries,
//      so a run without pairs has exactly the pattern it always had);
//   2. every step, after the triangles and line features, the terms go into
//      the rows of the free nodes; a constant-pressure row stays the
//      identity and its column moves to the right-hand side in the fast
//      solve, so the free block stays symmetric positive definite.
// The terms carry no Δt: the factor made ahead for a later step has them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <welltest/options.h>

#include "fem/NeighbourLists.h"
#include "fem/StepSystem.h"

namespace welltest {

// Why the pairs cannot be taken (a node outside 1 … nodeCount, a pair of one
// node, a conductance negative or not finite), or nothing.
std::optional<std::string> faultCouplingRefusal(const FaultCouplingSettings& settings, int nodeCount);

// Step 1: the lists with every pair's entries added (unchanged without pairs).
void addCouplingEntries(const FaultCouplingSettings& settings, NeighbourLists& lists);

class FaultCoupling {
public:
    // The slots of the pairs' four coefficients; fixedNodes are the
    // constant-pressure nodes, whose rows take nothing.
    FaultCoupling(const FaultCouplingSettings& settings, const NeighbourLists& lists,
                  const std::vector<int>& fixedNodes, int nodeCount);
    // Step 2: adds the terms to system.matrixRows.
    void assemble(StepSystem& system) const;
    bool empty() const { return slots_.empty(); }

private:
    struct Term {
        int slot;
        double value;
    };
    std::vector<Term> slots_;
};

}  // namespace welltest
