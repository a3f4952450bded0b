// Gas compositions with published property values, shared by the gas tests.
#pragma once

#include <welltest/records.h>

#include "gas/GasComponentTable.h"

namespace welltest::test {

// 85 % methane, 5 % ethane, 2 % propane, 3 % H2S, 4 % CO2, 1 % N2.
inline GasComposition sourGas() {
    GasComposition c;
    c.molePercent[0] = 85;
    c.molePercent[1] = 5;
    c.molePercent[2] = 2;
    c.molePercent[kHydrogenSulfideRow] = 3;
    c.molePercent[kCarbonDioxideRow] = 4;
    c.molePercent[kNitrogenRow] = 1;
    return c;
}

inline GasComposition pureMethane() {
    GasComposition c;
    c.molePercent[0] = 100;
    return c;
}

}  // namespace welltest::test
