// What a mesh holds and how the library will tag it, computed before a run
// so that a mesh the library would misread is refused up front.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/GeometryBuilder.h"
#include "mesh/MeshData.h"

namespace welltest::app {

struct FeatureTagging {
    std::string path;     // e.g. "wells[0].fractures[1]" (each half-fracture counted in its fracture)
    int tagged = 0;       // what the library's tests find
    int expected = 0;     // what the mesh placed on the feature
};

struct WellTagging {
    std::string name;
    int productionNodes = 0;          // by the library's rules
    int expectedProductionNodes = 0;  // mesh nodes on the wellbore (vertical), at the wings' roots, or at the crossings
    std::vector<FeatureTagging> lineElements;  // per wing or half-fracture
};

struct MeshStatistics {
    int nodes = 0;
    int elements = 0;
    std::vector<int> elementsPerSubdomain;  // sub-domain d at index d − 1
    int maxNeighbours = 0;  // matrix entries of the fullest row, the node itself included
    int maxNeighboursNode = 0;
    double minAngleDegrees = 0.0;  // outside barriers
    Point minAngleAt;              // centroid of the element with the smallest angle
    int minAngleSubdomain = 0;     // and its sub-domain
    std::vector<double> areaPerSubdomain;  // m², sub-domain d at index d − 1
    double smallestElementArea = 0.0;
    std::vector<WellTagging> wells;
    std::vector<int> boundaryNodesPerEdge;  // polygon: per edge (a corner goes to the earlier edge); circle: one entry
    int boundaryNodes = 0;
    int expectedBoundaryNodes = 0;
    std::vector<FeatureTagging> segments;   // conductive segments
};

// netgenMesh is the mesh that `mesh` was extracted from.
MeshStatistics computeStatistics(const MeshData& mesh, nglib::Ng_Mesh* netgenMesh, const Geometry& geometry,
                                 const Model& model);

// Throws ModelError for a mesh over the library's capacities (nodes,
// elements, matrix entries per node) or one whose features the library's
// tagging would miss or over-count.
void checkMeshForLibrary(const MeshStatistics& stats);

nlohmann::ordered_json statisticsToJson(const MeshStatistics& stats, const Geometry& geometry);

}  // namespace welltest::app
