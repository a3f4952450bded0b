#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "meshing/NetgenMesh.h"

using namespace welltest::meshing;

TEST(NetgenMesh, MeshesAGeometryFileWithNodesOnTheWellCircle) {
    testing::internal::CaptureStdout();
    NetgenMesh mesh = meshGeometryFile(WELLTEST_TEST_DATA_DIR "/geometry/square-with-well.in2d", {20.0, 0.3});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "Netgen's chatter reached standard output";
    ASSERT_GT(mesh.nodeCount(), 100);
    int onCircle = 0;
    for (int i = 1; i <= mesh.nodeCount(); ++i) {
        double x[2];
        nglib::Ng_GetPoint_2D(mesh.get(), i, x);
        if (std::fabs(x[0] * x[0] + x[1] * x[1] - 0.01) < 1e-12) ++onCircle;
    }
    // About 0.628 / 0.02 = 31 nodes fit on the circle, so 30 leaves a little slack.
    EXPECT_GE(onCircle, 30);  // 0.2π m of circle at 0.02 m
}

TEST(NetgenMesh, HandBuiltMeshKeepsNumberingAndOrder) {
    NetgenMesh mesh = buildMesh({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{1, 2, 3}, {2, 4, 3}});
    ASSERT_EQ(mesh.nodeCount(), 4);
    ASSERT_EQ(mesh.elementCount(), 2);
    // Ng_GetElement_2D can fill up to eight node numbers, depending on the element type, so the
    // array must be this large even for triangles.
    int nodes[8], domain = 0;
    nglib::Ng_GetElement_2D(mesh.get(), 2, nodes, &domain);
    EXPECT_EQ(nodes[0], 2);
    EXPECT_EQ(nodes[1], 4);
    EXPECT_EQ(nodes[2], 3);
    EXPECT_EQ(domain, 1);
}

TEST(NetgenMesh, UnreadableGeometryThrows) {
    EXPECT_THROW(meshGeometryText("not a geometry\n", {}), std::runtime_error);
    EXPECT_THROW(meshGeometryFile("/nonexistent/geometry.in2d", {}), std::runtime_error);
}

// A meshing past its time limit stops and says so (Netgen's 2D mesher can
// loop for minutes on a geometry it cannot mesh); the next meshing is not
// stopped by it. The stopped meshing runs in a child process: Netgen leaks
// the mesh it was building when it stops (its own, as on a signal), which
// LeakSanitizer would report at the end of the test program.
TEST(NetgenMesh, MeshingPastItsTimeLimitStops) {
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MeshingOptions fine{0.5, 0.3};  // some 100 000 nodes: seconds of meshing
        fine.timeLimitSeconds = 0.05;
        int status = 1;
        try {
            meshGeometryFile(WELLTEST_TEST_DATA_DIR "/geometry/square-with-well.in2d", fine);
            status = 2;  // went past its limit
        } catch (const MeshingFailure& f) {
            status = f.netgenReason.rfind(kTimeLimitReason, 0) == 0 ? 0 : 3;
        }
        _exit(status);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the meshing went past its limit; 3: it failed otherwise";
    MeshingOptions coarse{20.0, 0.3};
    coarse.timeLimitSeconds = 60.0;
    EXPECT_GT(meshGeometryFile(WELLTEST_TEST_DATA_DIR "/geometry/square-with-well.in2d", coarse).nodeCount(), 0);
}
