// The fitted values the overlay plots of a match show: each parameter as
// the table prints it, an end the data do not bound as ±inf, a parameter
// the data do not determine said so, then the RMS and how the fit stopped.
#include <gtest/gtest.h>

#include <cmath>

#include "match/MatchReport.h"

using namespace welltest::app;

TEST(FittedValues, EachParameterWithItsIntervalThenTheMisfitAndTheStop) {
    MatchResult r;
    FittedParameter k;
    k.parameter.label = "k";
    k.parameter.unit = "mD";
    k.value = 49.9991;
    k.lower95 = 49.61;
    k.upper95 = 50.42;
    FittedParameter distance;
    distance.parameter.label = "L (F1)";
    distance.parameter.unit = "m";
    distance.value = 812.3;
    distance.lower95 = 402.0;
    distance.upper95 = INFINITY;
    distance.determined = false;
    FittedParameter skin;
    skin.parameter.label = "S";
    skin.value = 2.0;
    skin.lower95 = 1.9;
    skin.upper95 = 2.1;
    r.parameters = {k, distance, skin};
    r.misfit.objectiveRms = 0.000502138;
    r.stop = MatchStop::atBound;
    const std::vector<std::string> lines = fittedValueLines(r);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "k = 49.999 mD, 95 % [49.61, 50.42]");
    EXPECT_EQ(lines[1], "L (F1) = 812.3 m, 95 % [402, inf] not determined");
    EXPECT_EQ(lines[2], "S = 2, 95 % [1.9, 2.1]");
    EXPECT_EQ(lines[3], "RMS 0.000502 MPa (at bound)");
    // The same numbers as the table the program prints.
    EXPECT_NE(parameterTable(r).find("49.999 mD"), std::string::npos);
}
