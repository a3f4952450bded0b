/*
 * Puts one run's linear system into five named memory blocks and takes it down again.
 * createSharedBlocks fills the row pointers and column indices from the neighbour lists, while the
 * coefficients, right-hand side and pressures are only mapped here. The driver's raw pointers are
 * views into these blocks and end with releaseSharedBlocks. A block that cannot be shared still
 * yields private memory of the same size, so the filling goes on the same way.
 */
#include "fem/SystemBlocks.h"

#include <algorithm>
#include <cstdint>

namespace welltest {

std::string blockName(const char* name, const std::string& set) {
    return set.empty() ? std::string(name) : std::string(name) + "." + set;
}

bool isValidBlockSet(const std::string& set) {
    if (set.size() > 64) return false;
    return std::all_of(set.begin(), set.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

int createSharedBlocks(FemDriver& driver, const NeighbourLists& lists, int nodeCount, const std::string& set) {
    const std::size_t np = static_cast<std::size_t>(nodeCount);
    const int nnz = lists.entryCount();

    driver.xaMapping.create(blockName(kXaBlockName, set).c_str(), 4 * np + 12, "xa CreateFileMapping() failed.\n",
                            "xa MapViewOfFile() failed.\n");
    driver.xaData = static_cast<int*>(driver.xaMapping.data());
    int* xa = driver.xaData;
    // Row pointers start at slot 2, so row r of the 1-based lists ends at xa[r + 2]. Two nodes
    // with counts 3 and 2 give xa = 2, 5, 0, 3, 5.
    xa[0] = nodeCount;
    xa[2] = 0;
    for (int r = 1; r <= nodeCount; ++r) xa[r + 2] = xa[r + 1] + lists.counts[r];
    xa[1] = xa[nodeCount + 2];

    driver.asubMapping.create(blockName(kAsubBlockName, set).c_str(), 4 * static_cast<std::size_t>(nnz),
                              "asub CreateFileMapping() failed.\n", "asubData MapViewOfFile() failed.\n");
    driver.asubData = static_cast<int*>(driver.asubMapping.data());
    // The lists are stored row after row already: the column indices are the
    // node numbers shifted to 0-based.
    std::transform(lists.nodes.begin(), lists.nodes.end(), driver.asubData,
                   [](int node) { return node - 1; });

    driver.aMapping.create(blockName(kABlockName, set).c_str(), 8 * static_cast<std::size_t>(nnz), "a CreateFileMapping() failed.\n",
                           "aData MapViewOfFile() failed.\n");
    driver.aData = static_cast<double*>(driver.aMapping.data());
    driver.bMapping.create(blockName(kBBlockName, set).c_str(), 8 * np, "b CreateFileMapping() failed.\n",
                           "bData MapViewOfFile() failed.\n");
    driver.bData = static_cast<double*>(driver.bMapping.data());
    driver.pMapping.create(blockName(kPBlockName, set).c_str(), 8 * np, "p CreateFileMapping() failed.\n",
                           "pData MapViewOfFile() failed.\n");
    driver.pData = static_cast<double*>(driver.pMapping.data());
    return nnz;
}

void releaseSharedBlocks(FemDriver& driver) {
    // Views go before their blocks are closed, because close removes the name but does not unmap.
    // The driver's pointers are nulled as well, since they would otherwise dangle.
    driver.pMapping.unmap();
    driver.bMapping.unmap();
    driver.xaMapping.unmap();
    driver.asubMapping.unmap();
    driver.aMapping.unmap();
    driver.xaMapping.close();
    driver.asubMapping.close();
    driver.aMapping.close();
    driver.bMapping.close();
    driver.pMapping.close();
    driver.bData = driver.pData = driver.aData = nullptr;
    driver.asubData = driver.xaData = nullptr;
}

}  // namespace welltest
