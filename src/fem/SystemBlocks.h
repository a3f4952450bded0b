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

#include "fem/FEM2DCompute.h"
#include "fem/NeighbourLists.h"

namespace welltest {

inline constexpr const char* kXaBlockName = "/MYSHARE_XA";
inline constexpr const char* kAsubBlockName = "/MYSHARE_ASUB";
inline constexpr const char* kABlockName = "/MYSHARE_A";
inline constexpr const char* kBBlockName = "/MYSHARE_B";
inline constexpr const char* kPBlockName = "/MYSHARE_P";

// Creates and maps the five blocks, writes the row pointers and the column
// indices, sets the driver's views and returns nnz. The caller holds the run
// lock.
int createSharedBlocks(FemDriver& driver, const NeighbourLists& lists, int nodeCount);

// Unmaps the five views, then closes the blocks and removes their names.
void releaseSharedBlocks(FemDriver& driver);

}  // namespace welltest
