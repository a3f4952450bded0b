// Writes the example data of docs/analysing-data.md: examples/data/build-up.csv
// (a synthetic gauge export) and examples/data/rates.csv, and those of
// docs/deconvolution.md (multi-rate.csv, multi-rate-rates.csv) and of
// docs/analysing-gas-data.md (gas-test.csv, gas-rates.csv), into the folder
// given (default examples/data of the source tree).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "support/SyntheticGasGauge.h"
#include "support/SyntheticGauge.h"

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : WELLTEST_EXAMPLES_DIR "/data";
    for (const auto& [name, text] : {std::pair{"build-up.csv", welltest::synthetic::exampleGaugeFile()},
                                     std::pair{"rates.csv", welltest::synthetic::exampleRatesFile()},
                                     std::pair{"multi-rate.csv", welltest::synthetic::multiRateGaugeFile()},
                                     std::pair{"multi-rate-rates.csv", welltest::synthetic::multiRateRatesFile()},
                                     std::pair{"gas-test.csv", welltest::synthetic::gasGaugeFile(welltest::synthetic::gasWellTestCase())},
                                     std::pair{"gas-rates.csv", welltest::synthetic::gasRatesFile(welltest::synthetic::gasWellTestCase())}}) {
        std::ofstream out(dir / name, std::ios::binary);
        out << text;
        out.close();
        if (!out) {
            std::cerr << "cannot write " << (dir / name).string() << "\n";
            return 1;
        }
        std::cout << "wrote " << (dir / name).string() << "\n";
    }
    return 0;
}
