// The five named shared-memory blocks that hold one run's linear system, so
// that another process may watch it by name while the run lasts.
//
// Layouts (native int32 / double, no header, no padding; position k belongs to
// node k + 1):
//   /MYSHARE_XA    int32[NP + 3]: NP, nnz, then the NP + 1 row pointers
//   /MYSHARE_ASUB  int32[nnz]:    0-based column indices, row after row
//   /MYSHARE_A     double[nnz]:   the coefficients, aligned with ASUB
//   /MYSHARE_B     double[NP]:    the right-hand side
//   /MYSHARE_P     double[NP]:    the node pressures
#pragma once

#include <string>

#include "fem/FEM2DCompute.h"
#include "fem/NeighbourLists.h"

namespace welltest {

inline constexpr const char* kXaBlockName = "/MYSHARE_XA";
inline constexpr const char* kAsubBlockName = "/MYSHARE_ASUB";
inline constexpr const char* kABlockName = "/MYSHARE_A";
inline constexpr const char* kBBlockName = "/MYSHARE_B";
inline constexpr const char* kPBlockName = "/MYSHARE_P";

// The name of a block (or of the run lock) in a set: the documented name for
// the empty set, "<name>.<set>" otherwise.
std::string blockName(const char* name, const std::string& set);

// Whether a set's text may become part of the names: letters, digits, '-'
// and '_', at most 64 of them (the empty set, the documented names, too).
bool isValidBlockSet(const std::string& set);

// Creates and maps the five blocks of the set, writes the row pointers and
// the column indices, sets the driver's views and returns nnz. The caller
// holds the set's run lock.
int createSharedBlocks(FemDriver& driver, const NeighbourLists& lists, int nodeCount,
                       const std::string& set = {});

// Unmaps the five views, then closes the blocks and removes their names.
void releaseSharedBlocks(FemDriver& driver);

}  // namespace welltest
