#include "meshing/NetgenMesh.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <iostream>
#include <stdexcept>
#include <thread>

#include <pthread.h>
#include <time.h>

#include <meshing.hpp>
#include <geometry2d.hpp>

namespace welltest::meshing {

// The mutex is created on the first call, and C++ guarantees that this happens once even when
// several threads call together.
std::mutex& standardOutputTurn() {
    static std::mutex mutex;
    return mutex;
}

// Sets a flag and returns at once; meshGeometryFile reports it as "stopped" after Netgen returns.
// A request made before that function resets the flag is lost.
void requestMeshingStop() { netgen::multithread.terminate = 1; }

std::string netgenBuild() {
    std::string text = NETGEN_VERSION;
    Dl_info info{};
    struct stat st{};
    if (dladdr(reinterpret_cast<void*>(&nglib::Ng_Init), &info) != 0 && info.dli_fname &&
        stat(info.dli_fname, &st) == 0)
        text += " " + std::string(info.dli_fname) + " " + std::to_string(static_cast<long long>(st.st_size)) + " " +
                std::to_string(static_cast<long long>(st.st_mtime));
    return text;
}

void initialiseNetgen() {
    static std::once_flag once;
    // Threads that arrive during the first call wait for it to end, so none goes on with Netgen
    // half initialised.
    std::call_once(once, [] {
        nglib::Ng_Init();
        netgen::printmessage_importance = 0;
    });
}

namespace {

// Netgen writes progress lines straight to standard output; keep them off
// the terminal (and out of any captured output) while it works, in a file
// (or nowhere) from which the stage it stopped at is read on a failure.
class StdoutSilencer {
public:
    explicit StdoutSilencer(const std::string& logFile = "/dev/null") {
        // Text already buffered belongs to the old destination; unflushed, it would come out in
        // the log.
        std::fflush(stdout);
        std::cout.flush();
        saved_ = dup(STDOUT_FILENO);
        const int target = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Without a saved descriptor there would be no way back, so standard output is then left
        // where it is.
        if (saved_ >= 0 && target >= 0) dup2(target, STDOUT_FILENO);
        if (target >= 0) close(target);
    }
    ~StdoutSilencer() {
        // Netgen's last buffered lines must reach the log before the descriptor is switched back,
        // as failureFromLog looks for the stage in them.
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
        // The nglib handle type is opaque; the cast back to the real class lets its destructor
        // run.
        delete reinterpret_cast<netgen::SplineGeometry2d*>(g);
    }
};

}  // namespace

NetgenMesh& NetgenMesh::operator=(NetgenMesh&& other) noexcept {
    // On self-assignment the mesh would be deleted and its dangling pointer stored again.
    if (this != &other) {
        if (mesh_) nglib::Ng_DeleteMesh(mesh_);
        mesh_ = std::exchange(other.mesh_, nullptr);
    }
    return *this;
}

NetgenMesh::~NetgenMesh() {
    if (mesh_) nglib::Ng_DeleteMesh(mesh_);
}

// An empty handle counts as zero, so meshGeometryFile can test a run that produced no mesh without
// a null check.
int NetgenMesh::nodeCount() const { return mesh_ ? nglib::Ng_GetNP_2D(mesh_) : 0; }
int NetgenMesh::elementCount() const { return mesh_ ? nglib::Ng_GetNE_2D(mesh_) : 0; }

std::string stageName(const MeshingFailure& f) {
    switch (f.stage) {
        case MeshingFailure::Stage::reading: return "reading the geometry";
        case MeshingFailure::Stage::boundary: return "dividing the curves into mesh edges";
        case MeshingFailure::Stage::domain: return "meshing sub-domain " + std::to_string(f.domain);
        case MeshingFailure::Stage::finishing: return "optimising the mesh";
    }
    return "?";
}

namespace {

// The stage Netgen was at, from its progress lines ("Boundary mesh done",
// "Meshing domain 2 / 5", "give up with qualclass 201", ...).
MeshingFailure failureFromLog(const std::string& logFile, const std::string& what, bool readGeometry) {
    // Later lines override earlier ones, so the last stage announced wins. If the log cannot be
    // opened the loop does not run, and the starting stage and `what` stand.
    std::ifstream in(logFile);
    std::string line, reason = what;
    MeshingFailure::Stage stage = readGeometry ? MeshingFailure::Stage::boundary : MeshingFailure::Stage::reading;
    int domain = 0;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        line.erase(0, start);
        if (line.rfind("Meshing domain ", 0) == 0) {
            stage = MeshingFailure::Stage::domain;
            // The prefix is 15 characters long and atoi stops at the first non-digit: "Meshing
            // domain 2 / 5" gives 2.
            domain = std::atoi(line.c_str() + 15);
        } else if (line.rfind("Surface meshing done", 0) == 0 && stage == MeshingFailure::Stage::domain) {
            // The next domain, or the optimisation, follows.
        } else if (line.rfind("Optimize", 0) == 0 || line.rfind("Smoothing", 0) == 0) {
            stage = MeshingFailure::Stage::finishing;
        } else if (line.rfind("give up", 0) == 0) {
            reason = line;
        }
    }
    // Joins both accounts, for example "no elements (give up with qualclass 201)".
    if (!what.empty() && reason != what) reason = what + " (" + reason + ")";
    // The inner failure, with an empty message, exists only to let stageName word the stage for
    // the real one.
    return MeshingFailure(stage, domain, reason, "Netgen stopped while " +
                          stageName(MeshingFailure(stage, domain, reason, "")) + ": " + reason);
}

// The processor time a thread has used, from its clock.
double threadSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

NetgenMesh meshGeometryFile(const std::string& path, const MeshingOptions& options) {
    initialiseNetgen();
    using Stage = MeshingFailure::Stage;
    // Netgen crashes on a file that is not a spline geometry: look first.
    {
        std::ifstream in(path);
        std::string header;
        if (!(in >> header)) throw MeshingFailure(Stage::reading, 0, "", "cannot read the geometry file " + path);
        if (header != "splinecurves2dv2" && header != "splinecurves2d")
            throw MeshingFailure(Stage::reading, 0, "", path + " is not a Netgen 2D spline geometry");
    }
    const std::string log = path + ".netgen-log";
    struct RemoveLog {
        std::string file;
        ~RemoveLog() { std::remove(file.c_str()); }
    } removeLog{log};
    std::unique_ptr<nglib::Ng_Geometry_2D, GeometryDeleter> geometry;
    nglib::Ng_Mesh* mesh = nullptr;
    nglib::Ng_Result result = nglib::NG_ERROR;
    std::string thrown;
    bool overTime = false;
    {
        const std::lock_guard<std::mutex> turn(standardOutputTurn());
        // A stop asked of an earlier meshing must not stop this one; the
        // program checks for signals itself before and after meshing.
        netgen::multithread.terminate = 0;
        StdoutSilencer quiet(log);
        // Its progress lines name the stage it reached.
        netgen::printmessage_importance = 3;
        geometry.reset(nglib::Ng_LoadGeometry_2D(path.c_str()));
        if (geometry) {
            nglib::Ng_Meshing_Parameters parameters;
            parameters.maxh = options.maxh;
            parameters.grading = options.grading;
            parameters.optsteps_2d = options.optimisationSteps;
            // A watchdog asks Netgen to stop once the meshing thread has
            // spent the time limit computing. Its processor time, not the
            // clock's: on a loaded machine (runs side by side, a sanitizer
            // build) a sound meshing waits for a processor far longer than it
            // computes, and must not be stopped for that.
            std::mutex watch;
            std::condition_variable finished;
            bool done = false;
            std::thread watchdog;
            clockid_t meshingClock;
            const bool timed = options.timeLimitSeconds > 0.0 && pthread_getcpuclockid(pthread_self(), &meshingClock) == 0;
            if (timed) {
                const double begun = threadSeconds(meshingClock);
                watchdog = std::thread([&, begun] {
                    std::unique_lock<std::mutex> lock(watch);
                    while (!finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; }))
                        if (threadSeconds(meshingClock) - begun >= options.timeLimitSeconds) {
                            overTime = true;
                            requestMeshingStop();
                            return;
                        }
                });
            }
            try {
                result = nglib::Ng_GenerateMesh_2D(geometry.get(), &mesh, &parameters);
            } catch (const std::exception& e) {
                thrown = e.what();
            }
            {
                const std::lock_guard<std::mutex> lock(watch);
                done = true;
            }
            finished.notify_all();
            if (watchdog.joinable()) watchdog.join();
        }
        netgen::printmessage_importance = 0;
    }
    // Owned before any way out: a stopped or overtime meshing still leaves
    // Netgen's partial mesh to free.
    NetgenMesh owned(mesh);
    if (overTime) {
        // Where it was, from its progress lines, for the features to name.
        char limit[64];
        std::snprintf(limit, sizeof limit, "%s %g s", kTimeLimitReason, options.timeLimitSeconds);
        MeshingFailure f = failureFromLog(log, limit, true);
        f.netgenReason = limit;
        throw f;
    }
    if (netgen::multithread.terminate)
        throw MeshingFailure(Stage::domain, 0, "stopped", "meshing was stopped");
    if (!geometry) throw MeshingFailure(Stage::reading, 0, "", "Netgen could not read the geometry " + path);
    if (!thrown.empty()) throw failureFromLog(log, thrown, true);
    if (result != nglib::NG_OK || owned.elementCount() == 0) throw failureFromLog(log, "no elements", true);
    return owned;
}

NetgenMesh meshGeometryText(const std::string& geometryText, const MeshingOptions& options) {
    // Netgen reads 2D geometries only from files: write one into a private
    // temporary folder.
    std::string dirTemplate = (std::filesystem::temp_directory_path() / "welltest-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, hence the writable string; afterwards it holds the
    // real folder name.
    if (!mkdtemp(dirTemplate.data())) throw std::runtime_error("cannot create a temporary folder");
    const std::filesystem::path dir(dirTemplate);
    const std::filesystem::path file = dir / "geometry.in2d";
    // Also removes the folder when writing or meshing throws. The error_code overload keeps a
    // failed removal from throwing out of the destructor.
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() { std::error_code ec; std::filesystem::remove_all(dir, ec); }
    } cleanup{dir};
    {
        // The inner scope closes the stream, so the text is out of its buffer before Netgen opens
        // the file.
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
        // Netgen points have three coordinates; a 2D mesh lies in the plane z = 0.
        double xyz[3] = {p.x, p.y, 0.0};
        nglib::Ng_AddPoint(mesh.get(), xyz);
    }
    for (const auto& t : triangles) {
        // Netgen numbers points from 1 in the order added, so the triples need no shift: {1, 2, 3}
        // joins the first three points.
        int nodes[3] = {t[0], t[1], t[2]};
        nglib::Ng_AddSurfaceElement(mesh.get(), nglib::NG_TRIG, nodes);
    }
    return mesh;
}

}  // namespace welltest::meshing
