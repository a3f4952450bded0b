// What to tell a user whose model Netgen could not mesh, or meshed badly:
// the sub-domain and the features at fault, where they come too close for
// the element sizes asked there, and what to change.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geometry/GeometryBuilder.h"
#include "meshing/NetgenMesh.h"

namespace welltest::app {

// Two curves of the geometry, not meeting, that come closer than the
// element sizes asked on them: Netgen's advancing front cannot close
// between them.
struct CloseApproach {
    std::string first, second;  // feature paths ("barriers[0]", "boundary")
    double gap = 0.0;           // m
    double size = 0.0;          // element size asked there, m
    Point at;                   // midway between the closest points
};

// The closest approach, relative to the element size, among the curves
// bounding sub-domain `domain` (0: all curves); none when every gap is at
// least the element size.
std::optional<CloseApproach> closestApproach(const Geometry& geometry, int domain);

// Two features that come within `limit` of each other without meeting:
// closer than Netgen can mesh between with elements of sensible shape.
std::optional<CloseApproach> nearlyTouching(const Geometry& geometry, double limit);

// "barriers[1] (\"fault\")" for a sub-domain, with what bounds it.
std::string subdomainText(const Geometry& geometry, int domain);

// The message for a meshing that failed at every grading tried.
std::string meshingFailureText(const Geometry& geometry, const meshing::MeshingFailure& failure,
                               const std::vector<double>& gradings);

std::string formatGradings(const std::vector<double>& gradings);

}  // namespace welltest::app
