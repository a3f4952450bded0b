// Zones: closed polygons of their own permeability and storage, which may
// touch or nest but not overlap.
#include <algorithm>
#include <cmath>

#include "geometry/GeometryParts.h"
#include "geometry/Plane.h"
#include "model/ModelFile.h"

namespace welltest::app::parts {

void Builder::zoneSubdomains() {
    for (std::size_t z = 0; z < m_.zones.size(); ++z) {
        const Zone& zone = m_.zones[z];
        g_.subdomains.push_back({Subdomain::Kind::zone, static_cast<int>(z),
                                 zone.name.empty() ? "zones[" + std::to_string(z) + "]" : zone.name,
                                 zone.permeabilityMultiplier, zone.storageMultiplier, g_.mesh.farSize, {}});
        g_.subdomains.back().rock = fissuredRock(zone.doublePorosity ? zone.doublePorosity : m_.reservoir.doublePorosity);
    }
}

void Builder::zoneEdges(int& polygon) {
    for (std::size_t z = 0; z < m_.zones.size(); ++z)
        addPolygon(m_.zones[z].polygon, FeatureKind::zone, static_cast<int>(z), 0.0, polygon++);
}

void Builder::checkZoneOverlaps(const std::vector<Piece>& pcs, const PointRegistry& registry) const {
    // Every piece lies wholly inside, outside or on another zone's outline,
    // since pieces are cut wherever outlines meet: a zone with pieces both
    // inside and outside another one overlaps it partly.
    for (std::size_t a = 0; a < m_.zones.size(); ++a) {
        for (std::size_t b = 0; b < m_.zones.size(); ++b) {
            if (a == b) continue;
            bool in = false, out = false;
            for (const Piece& p : pcs) {
                const FeatureId za{FeatureKind::zone, static_cast<int>(a), 0};
                const FeatureId zb{FeatureKind::zone, static_cast<int>(b), 0};
                if (std::find(p.owners.begin(), p.owners.end(), za) == p.owners.end()) continue;
                if (std::find(p.owners.begin(), p.owners.end(), zb) != p.owners.end()) continue;
                const Point mid = 0.5 * (registry.at(p.a) + registry.at(p.b));
                (zoneIndex_[b].inside(mid) ? in : out) = true;
            }
            if (in && out)
                throw ModelError("zones[" + std::to_string(a) + "]",
                                 "overlaps zones[" + std::to_string(b) + "]; zones may touch or nest, not overlap");
        }
    }
}

// The model's zones, then the damaged rings, in the order of the sub-domains.
void Builder::zoneRecords() {
    for (const Subdomain& s : g_.subdomains) {
        if (s.kind != Subdomain::Kind::zone && s.kind != Subdomain::Kind::skinRing) continue;
        ZoneRecord z;
        z.permeabilityMultiplier = s.permeabilityMultiplier;
        z.storageMultiplier = s.storageMultiplier;
        z.hasOwnProperties = true;
        g_.records.zones.push_back(z);
    }
    const bool fissured = std::any_of(g_.subdomains.begin(), g_.subdomains.end(),
                                      [](const Subdomain& s) { return s.rock.omega < 1.0; });
    if (fissured)
        for (const Subdomain& s : g_.subdomains) g_.records.doublePorosity.push_back(s.rock);
}

welltest::DoublePorosity fissuredRock(const std::optional<DoublePorosityRecord>& record) {
    welltest::DoublePorosity rock;
    if (!record) return rock;
    rock.omega = record->omega;
    rock.lambda = record->lambda;
    rock.shape = record->matrixShape;
    return rock;
}

}  // namespace welltest::app::parts
