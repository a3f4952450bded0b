#include "match/MeasuredData.h"

#include "output/HistoryCsv.h"

namespace welltest::app {

MeasuredData readMeasuredData(const DataImport& import) {
    MeasuredData data;
    data.source = import.file;
    for (const DataPoint& p : readHistoryCsv(import.file, import.column)) {
        data.time.push_back(p.x);
        data.pressure.push_back(p.y);
    }
    return data;
}

}  // namespace welltest::app
