// The mesh cache on disk: a mesh read back is the mesh Netgen made, bit for
// bit (and a run on it writes the same wells.csv); an entry that is damaged
// or of another geometry is never taken; runs side by side into one cache
// mesh once and leave one whole entry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mesh/MeshStore.h"
#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"

using namespace welltest::app;
namespace fs = std::filesystem;

namespace {

fs::path freshFolder(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-meshstore-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void expectSameMesh(const MeshedModel& a, const MeshedModel& b) {
    ASSERT_EQ(a.data.nodes.size(), b.data.nodes.size());
    for (std::size_t i = 0; i < a.data.nodes.size(); ++i) {
        // Bit for bit, not within a tolerance.
        ASSERT_EQ(a.data.nodes[i].x, b.data.nodes[i].x) << "node " << i + 1;
        ASSERT_EQ(a.data.nodes[i].y, b.data.nodes[i].y) << "node " << i + 1;
    }
    EXPECT_EQ(a.data.triangles, b.data.triangles);
    EXPECT_EQ(a.data.subdomains, b.data.subdomains);
    ASSERT_EQ(a.data.segments.size(), b.data.segments.size());
    for (std::size_t i = 0; i < a.data.segments.size(); ++i) {
        EXPECT_EQ(a.data.segments[i].a, b.data.segments[i].a);
        EXPECT_EQ(a.data.segments[i].b, b.data.segments[i].b);
        EXPECT_EQ(a.data.segments[i].curve, b.data.segments[i].curve);
    }
    EXPECT_EQ(a.statistics.nodes, b.statistics.nodes);
    EXPECT_EQ(a.statistics.minAngleDegrees, b.statistics.minAngleDegrees);
    EXPECT_EQ(a.grading, b.grading);
    EXPECT_EQ(a.notes, b.notes);
    ASSERT_EQ(a.geometry.wells.size(), b.geometry.wells.size());
    for (std::size_t i = 0; i < a.geometry.wells.size(); ++i)
        EXPECT_EQ(a.geometry.wells[i].rateCorrection, b.geometry.wells[i].rateCorrection);
}

// Several sub-domains (a zone), mesh edges on fractures and faults: what a
// stored mesh must give back besides the points.
class StoredMeshes : public testing::TestWithParam<const char*> {};

TEST_P(StoredMeshes, AreTheMeshNetgenMadeBitForBit) {
    const Model model = readModelFile(std::string(WELLTEST_EXAMPLES_DIR) + "/" + GetParam() + ".json");
    const MeshStore store{freshFolder(GetParam())};
    const MeshedModel fresh = meshModel(model);
    const MeshedModel first = meshModel(model, &store);
    const MeshedModel again = meshModel(model, &store);
    EXPECT_FALSE(first.fromStore);
    EXPECT_TRUE(again.fromStore);
    expectSameMesh(fresh, first);
    expectSameMesh(fresh, again);
    fs::remove_all(store.folder);
}

INSTANTIATE_TEST_SUITE_P(Examples, StoredMeshes, testing::Values("composite-zone", "fractured-well", "fault-polygon"));

TEST(MeshStore, AnEntryDamagedOrOfAnotherGeometryIsMeshedAnew) {
    const Model model = readModelFile(std::string(WELLTEST_EXAMPLES_DIR) + "/vertical-well.json");
    Model other = model;
    other.boundary.radius *= 1.5;  // another geometry
    const MeshStore store{freshFolder("damaged")};
    const MeshedModel fresh = meshModel(model);
    meshModel(model, &store);
    meshModel(other, &store);
    const fs::path mine = meshStoreEntry(store, meshStoreKey(checkedGeometry(model)));
    const fs::path theirs = meshStoreEntry(store, meshStoreKey(checkedGeometry(other)));
    ASSERT_NE(mine, theirs);
    ASSERT_TRUE(fs::exists(mine) && fs::exists(theirs));
    const std::string whole = contents(mine);

    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"one byte changed", [&] { std::string b = whole; b[b.size() / 3] ^= 0x10; return b; }()},
        {"empty", ""},
        {"another geometry's entry under this name", contents(theirs)},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        std::ofstream(mine, std::ios::binary | std::ios::trunc) << d.bytes;
        const MeshedModel m = meshModel(model, &store);
        EXPECT_FALSE(m.fromStore);
        expectSameMesh(fresh, m);
        EXPECT_EQ(contents(mine), whole) << "the entry is written whole again";
    }
    fs::remove_all(store.folder);
}

// Two runs of one model into one cache at once: both succeed with the same
// results as a run without the cache, and the cache holds one whole entry
// and nothing half-written.
TEST(MeshStore, RunsSideBySideShareOneEntryAndWriteWhatAFreshMeshGives) {
    const fs::path dir = freshFolder("side-by-side");
    const fs::path cache = dir / "cache";
    const std::string model = std::string(WELLTEST_EXAMPLES_DIR) + "/vertical-well.json";
    const std::string program = WELLTEST_PROGRAM;
    const auto run = [&](const std::string& cacheSetting, const std::string& out) {
        return "WELLTEST_MESH_CACHE=" + cacheSetting + " " + program + " -q run " + model + " --no-plots -o " +
               (dir / out).string();
    };
    ASSERT_EQ(std::system(run("off", "fresh").c_str()), 0);
    const std::string both = "(" + run(cache.string(), "a") + ") & (" + run(cache.string(), "b") + ") & wait";
    ASSERT_EQ(std::system(("sh -c '" + both + "'").c_str()), 0);
    ASSERT_EQ(std::system(run(cache.string(), "again").c_str()), 0);
    const std::string wells = contents(dir / "fresh" / "wells.csv");
    ASSERT_FALSE(wells.empty());
    for (const char* out : {"a", "b", "again"}) EXPECT_EQ(contents(dir / out / "wells.csv"), wells) << out;
    int entries = 0, others = 0;
    for (const auto& e : fs::directory_iterator(cache)) {
        if (e.path().extension() == ".mesh") ++entries;
        else if (e.path().extension() != ".lock") ++others;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(others, 0) << "no temporary file left";
    fs::remove_all(dir);
}

}  // namespace
