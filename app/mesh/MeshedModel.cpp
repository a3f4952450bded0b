#include "mesh/MeshedModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "geometry/Plane.h"
#include "mesh/MeshingDiagnosis.h"
#include "mesh/MeshSizeEstimate.h"
#include "mesh/MeshStore.h"
#include "mesh/NetgenLimits.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

// Records and geometry wells are matched by index, so wells must be at least as long as
// records.wells. Storage takes the same factor as the rates, which keeps the ratio between them.
// The factors multiply in place.
void applyRateCorrections(SolverRecords& records, const std::vector<WellGeometry>& wells) {
    for (std::size_t i = 0; i < records.wells.size(); ++i) {
        WellRecord& w = records.wells[i];
        const double f = wells[i].rateCorrection;
        for (int p = 0; p < w.periodCount; ++p) w.periodRates[p] *= f;
        w.storageCoefficient *= f;
    }
}

// Sums the mesh segments lying on curves the wellbore owns and compares the sum with the true
// circle. Chords are shorter than their arcs: 16 equal chords in a circle of radius r add up to
// 6.243 r against 6.283 r, a factor of 1.0065.
void correctWellboreRates(MeshedModel& m) {
    for (std::size_t i = 0; i < m.geometry.records.wells.size(); ++i) {
        WellRecord& w = m.geometry.records.wells[i];
        if (w.type != 0) continue;
        double perimeter = 0.0;
        for (const MeshData::Segment& s : m.data.segments) {
            // Curve and node numbers in the mesh data start at 1, hence the shifts here and below.
            const auto& owners = m.geometry.curves[s.curve - 1].owners;
            if (std::find(owners.begin(), owners.end(), FeatureId{FeatureKind::wellbore, static_cast<int>(i), 0}) ==
                owners.end())
                continue;
            const Point a = m.data.nodes[s.a - 1], b = m.data.nodes[s.b - 1];
            perimeter += std::hypot(a.x - b.x, a.y - b.y);
        }
        // Without any segment on the wellbore the division would give an infinite factor, so the
        // well's rateCorrection is left alone.
        if (!(perimeter > 0.0)) continue;
        m.geometry.wells[i].rateCorrection = 2.0 * M_PI * w.radius / perimeter;
    }
    applyRateCorrections(m.geometry.records, m.geometry.wells);
}

// The gradings to try: the one asked for, then nearer Netgen's own default,
// where its advancing front is most reliable. Below 0.2 Netgen gives up or
// leaves slivers on ordinary models; above 0.5 it grows elements too fast
// for good shapes.
std::vector<double> gradingsToTry(double asked) {
    // 0.1 gives 0.1, 0.2, 0.3; 0.25 gives 0.25, 0.3; 0.7 gives 0.7, 0.3; values from 0.3 to 0.5
    // are tried alone. The asked value must stay first: meshModel compares with front() to decide
    // whether a note is due.
    std::vector<double> out{asked};
    if (asked < 0.2) out.push_back(0.2);
    if (asked < 0.3 || asked > 0.5) out.push_back(0.3);
    return out;
}

std::string angleText(const MeshStatistics& st, const Geometry& g) {
    char text[160];
    std::snprintf(text, sizeof text, "elements with angles down to %.2g° near (%.6g, %.6g)", st.minAngleDegrees,
                  st.minAngleAt.x, st.minAngleAt.y);
    std::string out = text;
    // Sub-domains are numbered from 1; a number outside the list, such as the initial 0, just
    // leaves the label out.
    if (st.minAngleSubdomain >= 1 && st.minAngleSubdomain <= static_cast<int>(g.subdomains.size()))
        out += " in " + g.subdomains[st.minAngleSubdomain - 1].label;
    return out;
}

}  // namespace

Geometry checkedGeometry(const Model& model, double* estimatedNodes) {
    Geometry geometry = buildGeometry(model);
    // Features closer than this without meeting would need elements a
    // hundred thousand times smaller than the model: Netgen grinds on them
    // for minutes or gives up.
    const double touching = 1e-5 * distance(geometry.lower, geometry.upper);
    // With a diagonal of 1000 m, the limit is 0.01 m and ends within 0.0001 m count as joined.
    // This test comes first because it can name both features.
    if (const auto close = nearlyTouching(geometry, touching))
        throw ModelError("mesh", close->first + " and " + close->second + " come within " + formatGradings({close->gap}) +
                                     " m of each other near (" + formatGradings({close->at.x}) + ", " +
                                     formatGradings({close->at.y}) + ") without meeting: make them meet (ends closer than " +
                                     formatGradings({1e-7 * distance(geometry.lower, geometry.upper)}) +
                                     " m are joined) or move them at least " + formatGradings({touching}) + " m apart");
    checkGeometryForNetgen(geometry);
    const double nodes = checkMeshSizeEstimate(geometry, model).nodes;
    if (estimatedNodes) *estimatedNodes = nodes;
    return geometry;
}

double meshingTimeLimit(double estimatedNodes) { return 60.0 + 0.005 * std::max(0.0, estimatedNodes); }

namespace {

// Netgen's meshing of m.geometry, tried at the gradings that may serve;
// throws ModelError when none gives a sound mesh.
void meshAfresh(MeshedModel& m, const Model& model) {
    const std::vector<double> gradings = gradingsToTry(m.geometry.mesh.grading);
    std::optional<meshing::MeshingFailure> failure;
    std::string firstProblem;  // what went wrong at the grading asked for
    std::vector<double> tried;
    for (double grading : gradings) {
        tried.push_back(grading);
        meshing::MeshingOptions options;
        options.maxh = m.geometry.mesh.farSize;
        options.grading = grading;
        options.timeLimitSeconds = meshingTimeLimit(m.estimatedNodes);
        try {
            m.mesh = meshing::meshGeometryText(m.geometry.netgenText, options);
        } catch (const meshing::MeshingFailure& f) {
            if (f.netgenReason == "stopped") throw;  // a signal: no other grading
            // A mesher that loops would loop at the other gradings too.
            if (f.netgenReason.rfind(meshing::kTimeLimitReason, 0) == 0) {
                char limit[32];
                std::snprintf(limit, sizeof limit, "%.0f", options.timeLimitSeconds);
                throw ModelError("mesh", std::string("Netgen did not finish meshing ") +
                                             (f.stage == meshing::MeshingFailure::Stage::domain
                                                  ? subdomainText(m.geometry, f.domain)
                                                  : std::string("the model (") + meshing::stageName(f) + ")") +
                                             " in " + limit + " s of computing, where about " +
                                             std::to_string(static_cast<long>(m.estimatedNodes)) +
                                             " nodes take seconds: it cannot mesh the geometry there; move the "
                                             "features named apart, or shorten them");
            }
            if (!failure) failure = f;
            if (firstProblem.empty()) firstProblem = std::string("Netgen stopped (") + f.what() + ")";
            continue;
        }
        m.data = extractMesh(m.mesh);
        correctWellboreRates(m);
        m.statistics = computeStatistics(m.data, m.mesh.get(), m.geometry, model);
        m.grading = grading;
        if (m.statistics.minAngleDegrees >= kMinimumAngleDegrees) {
            if (grading != gradings.front()) {
                char text[96];
                std::snprintf(text, sizeof text, "; meshed at grading %g instead (smallest angle %.1f°)", grading,
                              m.statistics.minAngleDegrees);
                m.notes.push_back("mesh.grading " + formatGradings({gradings.front()}) + ": " + firstProblem + text);
            }
            return;
        }
        if (firstProblem.empty()) firstProblem = "Netgen gave " + angleText(m.statistics, m.geometry);
    }
    if (m.mesh.get() == nullptr || m.data.triangles.empty())
        throw ModelError("mesh", meshingFailureText(m.geometry, *failure, tried));
    std::string text = "every grading tried (" + formatGradings(tried) + ") gave " + angleText(m.statistics, m.geometry) +
                       ", below the " + formatGradings({kMinimumAngleDegrees}) + "° that keeps gradients sound";
    const auto close = closestApproach(m.geometry, m.statistics.minAngleSubdomain);
    if (close && distance(close->at, m.statistics.minAngleAt) < 3.0 * close->size)
        text += "; " + close->first + " and " + close->second + " come within " + formatGradings({close->gap}) +
                " m of each other there: move them apart or make them meet";
    else
        text += "; features meeting at a small angle there force it: widen the angle, or give mesh.farSize a smaller value";
    throw ModelError("mesh", text);
}

// The stored mesh of this key, made ready as a fresh one is (rate
// corrections and statistics computed anew from this model); false when
// none is stored.
bool takeStored(MeshedModel& m, const Model& model, const MeshStore& store, const std::string& key) {
    std::optional<StoredMesh> stored = loadStoredMesh(store, key);
    if (!stored) return false;
    std::vector<meshing::Point2> points;
    points.reserve(stored->data.nodes.size());
    for (const Point& p : stored->data.nodes) points.push_back({p.x, p.y});
    std::vector<meshing::MeshTriangle2> triangles;
    triangles.reserve(stored->data.triangles.size());
    for (std::size_t e = 0; e < stored->data.triangles.size(); ++e) {
        const auto& t = stored->data.triangles[e];
        triangles.push_back({t[0], t[1], t[2], stored->data.subdomains[e]});
    }
    std::vector<meshing::MeshSegment2> segments;
    segments.reserve(stored->data.segments.size());
    for (const MeshData::Segment& sg : stored->data.segments) {
        if (sg.curve < 1 || sg.curve > static_cast<int>(m.geometry.curves.size())) return false;
        segments.push_back({sg.a, sg.b, sg.curve});
    }
    try {
        m.mesh = meshing::rebuildMesh(points, triangles, segments);
    } catch (const std::runtime_error&) {
        return false;  // a Netgen whose meshes cannot be rebuilt: meshed as without a cache
    }
    m.data = extractMesh(m.mesh);
    correctWellboreRates(m);
    m.statistics = computeStatistics(m.data, m.mesh.get(), m.geometry, model);
    m.grading = stored->grading;
    m.notes = std::move(stored->notes);
    m.fromStore = true;
    return true;
}

}  // namespace

MeshedModel meshModel(const Model& model) { return meshModel(model, nullptr); }

std::string meshStoreKey(const Geometry& geometry) {
    // What decides the mesh besides Netgen's input: how meshing is driven
    // (the gradings tried, the smallest angle taken). Raise the revision
    // whenever meshAfresh or meshGeometryFile hands Netgen anything new, so
    // that meshes kept by an earlier program are not taken for this one's.
    constexpr int kMeshingRevision = 1;
    char driving[96];
    std::snprintf(driving, sizeof driving, "meshing %d, smallest angle %.17g\n", kMeshingRevision,
                  kMinimumAngleDegrees);
    return driving + meshStoreKey(geometry.netgenText, geometry.mesh.farSize, geometry.mesh.grading,
                                  meshing::MeshingOptions{}.optimisationSteps);
}

MeshedModel meshModel(const Model& model, const MeshStore* store) {
    const auto start = std::chrono::steady_clock::now();
    MeshedModel m;
    m.geometry = checkedGeometry(model, &m.estimatedNodes);
    const auto finish = [&] {
        m.faultPairs = splitFaultNodes(m.geometry, m.data, m.mesh);
        if (!m.faultPairs.empty()) m.statistics = computeStatistics(m.data, m.mesh.get(), m.geometry, model);
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return std::move(m);
    };
    if (!store) {
        meshAfresh(m, model);
        return finish();
    }
    const std::string key = meshStoreKey(m.geometry);
    if (takeStored(m, model, *store, key)) return finish();
    // Runs side by side wait for the one that meshes, then read its mesh.
    const MeshStoreLock lock(*store, key);
    // Stopped while another process meshed (a signal, or a killed parent's
    // SIGTERM): stop now, as a stop during meshing does, not mesh afresh.
    if (lock.interrupted()) throw meshing::MeshingFailure(meshing::MeshingFailure::Stage::domain, 0, "stopped", "meshing was stopped");
    if (takeStored(m, model, *store, key)) return finish();
    meshAfresh(m, model);
    saveStoredMesh(*store, key, StoredMesh{m.data, m.grading, m.notes});
    return finish();
}

// Compared exactly, without tolerance. farSize and grading are compared apart from the text
// because they reach Netgen as meshing options.
bool sameMeshInput(const Geometry& a, const Geometry& b) {
    return a.netgenText == b.netgenText && a.mesh.farSize == b.mesh.farSize && a.mesh.grading == b.mesh.grading;
}

// The geometry's rates must still be uncorrected, as the mesh's factors are multiplied into a copy
// of its records.
SolverRecords recordsOnMesh(const Geometry& geometry, const MeshedModel& meshed) {
    if (!sameMeshInput(geometry, meshed.geometry))
        throw std::logic_error("recordsOnMesh: the model's geometry is not the mesh's");
    SolverRecords records = geometry.records;
    applyRateCorrections(records, meshed.geometry.wells);
    return records;
}

}  // namespace welltest::app
