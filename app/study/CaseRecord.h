// A case as it travels and as it is kept: the task a worker runs, the
// outcome it sends back (with the files the case's run left), and the
// record committed in the study folder (result.json).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace welltest::app {

struct CaseTask {
    int number = 0;
    std::string model;       // the case's model file (JSON text)
    bool keepAll = false;    // every output of the run, pictures included
    std::string engine = "numerical";  // of the case's run: numerical or analytic
};

struct CaseFile {
    std::string name;        // a plain file name, no folders
    std::string bytes;
};

struct CaseOutcome {
    int number = 0;
    bool ok = false;
    std::string message;     // why it failed
    double seconds = 0.0;    // wall time of the run
    int rank = 0;            // the MPI rank that ran it (0 without MPI)
    // Stopped by a signal (SIGINT, SIGTERM, SIGHUP): no result, the case runs
    // again when the study is resumed.
    bool interrupted = false;
    std::vector<CaseFile> files;
};

// Messages between the ranks of a study: JSON objects with a "kind", sent
// as CBOR (which carries the files' bytes as they are).
std::string encodeMessage(const nlohmann::json& message);
nlohmann::json decodeMessage(const std::string& bytes);  // throws nlohmann::json::exception
nlohmann::json taskToJson(const CaseTask& task);
CaseTask taskFromJson(const nlohmann::json& message);
nlohmann::json outcomeToJson(const CaseOutcome& outcome);
CaseOutcome outcomeFromJson(const nlohmann::json& message);

// Whether a name can be written into a case folder as it is: not empty,
// no '/', not "." or "..", not hidden.
bool plainFileName(const std::string& name);

// result.json of a committed case.
struct CaseResult {
    int number = 0;
    bool ok = false;
    std::string message;
    double seconds = 0.0;
    int rank = 0;
    std::vector<double> values;  // the case's parameter values, in the study's order
};

nlohmann::ordered_json resultToJson(const CaseResult& result, const std::vector<std::string>& parameterNames);
// Throws std::exception when the record is not one.
CaseResult resultFromJson(const nlohmann::json& record, const std::vector<std::string>& parameterNames);

}  // namespace welltest::app
