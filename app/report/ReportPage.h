// One self-contained HTML page of an analysis (`welltest report DIR`): a
// header with the analysis, the date and the program's version; the inputs
// (the result documents' input entries and the folder's files); the results
// with their units (intervals of a match in its parameter table); the
// warnings; every picture of the folder inlined. Print CSS puts it on A4
// pages, each section on a page of its own.
//
// Steps:
//   1. the result documents split by their top-level keys into inputs,
//      warnings and results;
//   2. every JSON value shown as it is stored (numbers as JSON writes them,
//      to the last digit), a key's unit taken from its suffix (value_MPa);
//   3. every SVG read and embedded, its ids made unique to the picture so
//      that the pictures' clip paths do not clash in one page;
//   4. every text taken from a file escaped.
#pragma once

#include <filesystem>
#include <string>

#include "report/AnalysisFolder.h"

namespace welltest::app {

struct ReportContext {
    std::string programVersion;  // "welltest 0.1.0"
    std::string date;            // of the page, UTC
    std::filesystem::path shownFolder;  // the folder named in the header; empty: the one read
};

std::string reportPage(const AnalysisFolder& analysis, const ReportContext& context);

// Reads the folder and writes FOLDER/report.html through the checked
// writer; returns its path. Throws std::runtime_error as readAnalysisFolder.
// A command's --report writes into its staging folder, shown as its target.
std::filesystem::path writeReport(const std::filesystem::path& folder, const std::string& programVersion,
                                  const std::filesystem::path& shownFolder = {});

// "2027-01-02 04:50 UTC"
std::string utcNow();

}  // namespace welltest::app
