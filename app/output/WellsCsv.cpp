/*
 * Builds each line of the table in memory, the header first and then one row per time, and passes
 * it whole to the output file.
 */
#include "output/WellsCsv.h"

#include "output/CheckedFile.h"
#include "output/NumberText.h"

namespace welltest::app {

void writeWellsCsv(const std::filesystem::path& file, const std::vector<std::string>& names,
                   const std::vector<double>& times, const std::vector<std::vector<double>>& pressures,
                   const std::string& pressureUnit) {
    CheckedFile out(file);
    std::string line = "time_h";
    for (const std::string& n : names) line += "," + n + (pressureUnit.empty() ? "" : " (" + pressureUnit + ")");
    out.write(line + "\n");
    for (std::size_t j = 0; j < times.size(); ++j) {
        line = shortest(times[j]);
        // Read at row j unchecked, so every series needs an entry for each time, in the order of
        // the names.
        for (const std::vector<double>& p : pressures) line += "," + shortest(p[j]);
        out.write(line + "\n");
    }
    out.close();
}

}  // namespace welltest::app
