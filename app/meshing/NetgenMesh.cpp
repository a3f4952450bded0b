#include "meshing/NetgenMesh.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <iostream>
#include <stdexcept>

#include <meshing.hpp>
#include <geometry2d.hpp>

namespace welltest::meshing {

std::mutex& standardOutputTurn() {
    static std::mutex mutex;
    return mutex;
}

void requestMeshingStop() { netgen::multithread.terminate = 1; }

namespace {

void initialiseNetgen() {
    static std::once_flag once;
    std::call_once(once, [] {
        nglib::Ng_Init();
        netgen::printmessage_importance = 0;
    });
}

// Netgen writes progress lines straight to standard output; keep them off
// the terminal (and out of any captured output) while it works.
class StdoutSilencer {
public:
    StdoutSilencer() {
        std::fflush(stdout);
        std::cout.flush();
        saved_ = dup(STDOUT_FILENO);
        const int devnull = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && devnull >= 0) dup2(devnull, STDOUT_FILENO);
        if (devnull >= 0) close(devnull);
    }
    ~StdoutSilencer() {
        std::cout.flush();
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    StdoutSilencer(const StdoutSilencer&) = delete;
    StdoutSilencer& operator=(const StdoutSilencer&) = delete;

private:
    int saved_ = -1;
};

struct GeometryDeleter {
    void operator()(nglib::Ng_Geometry_2D* g) const {
        delete reinterpret_cast<netgen::SplineGeometry2d*>(g);
    }
};

}  // namespace

NetgenMesh& NetgenMesh::operator=(NetgenMesh&& other) noexcept {
    if (this != &other) {
        if (mesh_) nglib::Ng_DeleteMesh(mesh_);
        mesh_ = std::exchange(other.mesh_, nullptr);
    }
    return *this;
}

NetgenMesh::~NetgenMesh() {
    if (mesh_) nglib::Ng_DeleteMesh(mesh_);
}

int NetgenMesh::nodeCount() const { return mesh_ ? nglib::Ng_GetNP_2D(mesh_) : 0; }
int NetgenMesh::elementCount() const { return mesh_ ? nglib::Ng_GetNE_2D(mesh_) : 0; }

NetgenMesh meshGeometryFile(const std::string& path, const MeshingOptions& options) {
    initialiseNetgen();
    // Netgen crashes on a file that is not a spline geometry: look first.
    {
        std::ifstream in(path);
        std::string header;
        if (!(in >> header)) throw std::runtime_error("cannot read the geometry file " + path);
        if (header != "splinecurves2dv2" && header != "splinecurves2d")
            throw std::runtime_error(path + " is not a Netgen 2D spline geometry");
    }
    std::unique_ptr<nglib::Ng_Geometry_2D, GeometryDeleter> geometry;
    nglib::Ng_Mesh* mesh = nullptr;
    nglib::Ng_Result result;
    {
        const std::lock_guard<std::mutex> turn(standardOutputTurn());
        // A stop asked of an earlier meshing must not stop this one; the
        // program checks for signals itself before and after meshing.
        netgen::multithread.terminate = 0;
        StdoutSilencer quiet;
        geometry.reset(nglib::Ng_LoadGeometry_2D(path.c_str()));
        if (!geometry) throw std::runtime_error("Netgen could not read the geometry " + path);
        nglib::Ng_Meshing_Parameters parameters;
        parameters.maxh = options.maxh;
        parameters.grading = options.grading;
        result = nglib::Ng_GenerateMesh_2D(geometry.get(), &mesh, &parameters);
    }
    NetgenMesh owned(mesh);
    if (result != nglib::NG_OK || owned.elementCount() == 0)
        throw std::runtime_error("Netgen could not mesh the geometry " + path);
    return owned;
}

NetgenMesh meshGeometryText(const std::string& geometryText, const MeshingOptions& options) {
    // Netgen reads 2D geometries only from files: write one into a private
    // temporary folder.
    std::string dirTemplate = (std::filesystem::temp_directory_path() / "welltest-XXXXXX").string();
    if (!mkdtemp(dirTemplate.data())) throw std::runtime_error("cannot create a temporary folder");
    const std::filesystem::path dir(dirTemplate);
    const std::filesystem::path file = dir / "geometry.in2d";
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() { std::error_code ec; std::filesystem::remove_all(dir, ec); }
    } cleanup{dir};
    {
        std::ofstream out(file);
        out << geometryText;
        if (!out) throw std::runtime_error("cannot write the temporary geometry file");
    }
    return meshGeometryFile(file.string(), options);
}

NetgenMesh buildMesh(const std::vector<Point2>& points, const std::vector<std::array<int, 3>>& triangles) {
    initialiseNetgen();
    NetgenMesh mesh(nglib::Ng_NewMesh());
    for (const Point2& p : points) {
        double xyz[3] = {p.x, p.y, 0.0};
        nglib::Ng_AddPoint(mesh.get(), xyz);
    }
    for (const auto& t : triangles) {
        int nodes[3] = {t[0], t[1], t[2]};
        nglib::Ng_AddSurfaceElement(mesh.get(), nglib::NG_TRIG, nodes);
    }
    return mesh;
}

}  // namespace welltest::meshing
