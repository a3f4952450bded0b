// A fractured well in an anisotropic reservoir (k_x/k_y = 4) answered by the
// analytical engine as the isotropic one of the stretched plane (the
// fracture's half-length x_f' by its direction, F_CD = k_f w / (k x_f)
// unchanged), against the numerical engine's anisotropic run of the same
// model file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "analytical/RateSuperposition.h"
#include "analytical/engine/AnalyticalRun.h"
#include "analytical/engine/ModelMapping.h"
#include "model/ModelFile.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace welltest::app;

namespace {

struct LogLogRow {
    double time, pressureChange, derivative;
};

std::vector<LogLogRow> readLogLog(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // header
    std::vector<LogLogRow> rows;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        LogLogRow r{};
        char comma = 0;
        s >> r.time >> comma >> r.pressureChange >> comma >> r.derivative;
        if (s) rows.push_back(r);
    }
    return rows;
}

}  // namespace

// The fractured-well example at F_CD = 2 (where the conductivity's
// transform shows: F_CD taken on x_f' instead, 2.8 or 1.4, misses by 17 %),
// along the permeable axis (x_f' = x_f a^−¼ = 70.7 m) and across it
// (x_f a^¼ = 141.4 m; x_f unstretched misses pseudo-radial flow by ~3 %):
// Δp within 1 % and the derivative within 1 % from 1 h (before it the
// numerical fracture's mesh and first steps differ, as in the isotropic
// model: docs/analytical-models.md).
TEST(AnalyticalAnisotropicFracture, StretchedFractureAgainstTheNumericalEngine) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-analytic-anisofrac-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ifstream in(fs::path(WELLTEST_EXAMPLES_DIR) / "fractured-well.json");
    json base = json::parse(in);
    base["reservoir"]["anisotropyRatio"] = 4.0;
    base["wells"][0]["fracture"]["conductivity"] = 400.0;  // F_CD = 2
    base["wells"][0]["flowPeriods"] = {{{"duration", 200}, {"rate", 20}}};
    base["mesh"] = {{"fractureSize", 2.0}};
    for (const double azimuth : {90.0, 0.0}) {
        json m = base;
        m["wells"][0]["fracture"]["azimuth"] = azimuth;
        const std::string name = "azimuth-" + std::to_string(static_cast<int>(azimuth));
        std::ofstream(dir / (name + ".json")) << m.dump(2);
        const std::string command = std::string(WELLTEST_PROGRAM) + " run " + (dir / (name + ".json")).string() +
                                    " --no-plots -o " + (dir / name).string() + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
        const std::vector<LogLogRow> numerical = readLogLog(dir / name / "loglog-F1-p1.csv");
        ASSERT_GT(numerical.size(), 100u) << name;

        const AnalyticalModel mapped = analyticalModel(parseModel(m.dump()));
        EXPECT_NEAR(mapped.wells[0].length, azimuth == 90.0 ? 100.0 / std::sqrt(2.0) : 100.0 * std::sqrt(2.0), 1e-9);
        EXPECT_NEAR(mapped.wells[0].dimensionless.fractureConductivity, 2.0, 1e-12);
        std::vector<LogLogRow> compared;
        for (const LogLogRow& r : numerical)
            if (r.time >= 1.0 && (compared.empty() || r.time > 1.5 * compared.back().time)) compared.push_back(r);
        std::vector<double> times;
        for (const LogLogRow& r : compared) times.push_back(r.time);
        const std::vector<double> drawdown = analyticalDrawdowns(mapped, 0, times);
        for (std::size_t i = 0; i < compared.size(); ++i) {
            const double derivative = 20.0 * welltest::analytic::unitDrawdownDerivative(mapped.wells[0], times[i]);
            EXPECT_LT(std::fabs(compared[i].pressureChange / drawdown[i] - 1.0), 0.01) << name << " at " << times[i] << " h";
            EXPECT_LT(std::fabs(compared[i].derivative / derivative - 1.0), 0.01) << name << " at " << times[i] << " h";
        }
    }
    fs::remove_all(dir);
}
