// The server of `welltest studio` (app/studio): the requests it refuses —
// no token, another origin or host, a path out of its folder through ".."
// or a symbolic link, an upload over the limit — each with its message, and
// what it answers: the page, the data's analysis, a model over the data.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "studio/StudioAnalysis.h"
#include "studio/StudioServer.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace welltest::app;

namespace {

// The wrong tokens in the refusal table are also 32 characters long, so those rows are refused for
// the content of the token and not for its length.
const std::string kToken = "0123456789abcdef0123456789abcdef";

// GoogleTest builds a new fixture for every test, so each one has its own folder and its own
// running server. Some tests go through client() and HTTP; others call studioData and studioModel
// directly on work_ while the server stands idle beside them.
class StudioServerTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run in parallel processes out of each
        // other's folders. The remove_all after it clears what an earlier run with the same id may
        // have left, which the copies and links below would otherwise collide with.
        dir_ = fs::temp_directory_path() / ("welltest-studio-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        work_ = dir_ / "work";
        fs::create_directories(work_);
        fs::create_directories(dir_ / "outside");
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the server starts. The refusal test compares these exact bytes at its
        // end.
        std::ofstream(dir_ / "outside" / "secret.csv") << "time,pressure\n0,1\n1,2\n";
        const fs::path examples = fs::path(WELLTEST_EXAMPLES_DIR) / "data";
        fs::copy_file(examples / "build-up.csv", work_ / "build-up.csv");
        fs::copy_file(examples / "rates.csv", work_ / "rates.csv");
        // A relative link target is resolved from the folder that holds the link, so from work_
        // this leads to dir_/outside/secret.csv. The three links cover a file out, a folder out
        // and a file that stays inside.
        fs::create_symlink("../outside/secret.csv", work_ / "link-out.csv");
        fs::create_directory_symlink("../outside", work_ / "sub-out");
        fs::create_symlink("build-up.csv", work_ / "link-in.csv");

        StudioSettings settings;
        settings.folder = work_;
        settings.page = "<!doctype html><title>studio</title>";
        settings.token = kToken;
        // Low enough that the table's 5000-byte upload goes over it, while the uploads of a few
        // bytes stay under.
        settings.uploadLimit = 4096;
        server_ = std::make_unique<StudioServer>(settings);
        // serve runs on its own thread so that the test body can be the client. Nothing waits for
        // the thread to get going, so the tests rely on port() being right as soon as the
        // constructor has returned.
        thread_ = std::thread([this] { server_->serve({}); });
    }
    void TearDown() override {
        // The order matters: stop lets serve return, join waits for that, and only then is the
        // folder deleted under the server. A thread still joinable when the fixture is destroyed
        // would end the whole program. TearDown also runs when an ASSERT has cut the test body
        // short.
        server_->stop();
        thread_.join();
        // remove_all deletes symbolic links themselves and does not follow them.
        fs::remove_all(dir_);
    }

    httplib::Client client() const {
        httplib::Client c("127.0.0.1", server_->port());
        c.set_read_timeout(30, 0);
        return c;
    }
    // Adds the right token to whatever headers a case needs, so that a refused request with a
    // foreign Origin or Host is refused for that header and not for want of a token.
    static httplib::Headers withToken(httplib::Headers h = {}) {
        h.emplace("X-Welltest-Token", kToken);
        return h;
    }
    // A complete, valid request. The refusal rows change one field of a fresh copy, which leaves
    // that field as the reason for the refusal.
    json dataRequest(const std::string& gauge) const {
        return {{"gauge", gauge}, {"rates", "rates.csv"}, {"properties", properties()}};
    }
    // The import test passes these same six numbers to the command as flags. Change both together,
    // or the two analyses compared there no longer have the same input.
    static json properties() {
        return {{"thickness", 10}, {"viscosity", 1}, {"volumeFactor", 1.2}, {"porosity", 0.15},
                {"totalCompressibility", 0.001}, {"wellRadius", 0.1}};
    }

    // dir_ is the parent that TearDown removes; work_ inside it is the folder given to the server.
    // What must stay out of reach lies in dir_ but beside work_.
    fs::path dir_, work_;
    std::unique_ptr<StudioServer> server_;
    std::thread thread_;
};

// Gives a text in every case, so that a failed expectation can print it: a lost connection and an
// unreadable body get their own wording, and an object without an error field gives an empty
// string. A body that is valid JSON but not an object also ends in the catch, since value() throws
// on it.
std::string errorOf(const httplib::Result& r) {
    if (!r) return "no answer";
    try {
        return json::parse(r->body).value("error", "");
    } catch (const json::exception&) {
        return "not JSON: " + r->body;
    }
}

}  // namespace

TEST_F(StudioServerTest, RefusesEveryRequestThatIsNotItsOwnPagesWithTheReason) {
    // The message is a fragment to be found anywhere in the server's error text, not the whole of
    // it.
    struct Case {
        std::string what, method, path;
        httplib::Headers headers;
        std::string body;
        int status;
        std::string message;
    };
    // The table is built inside the test because some rows need the port of the running server.
    // The Host row keeps the true port, so that just the name is foreign. In the upload row %2F
    // decodes to a slash, making the name ../x.csv. The range {20, 3} breaks A < B, and {3} is a
    // list of one time where two are needed.
    const std::vector<Case> cases = {
        {"no token", "GET", "/api/files", {}, "", 401, "no token"},
        {"no token on the page", "GET", "/", {}, "", 401, "no token"},
        {"a wrong token", "GET", "/api/files", {{"X-Welltest-Token", std::string(32, '0')}}, "", 401, "not this session's"},
        {"a wrong token in the query", "GET", "/?token=" + std::string(32, 'f'), {}, "", 401, "not this session's"},
        {"another origin", "POST", "/api/data", withToken({{"Origin", "http://evil.example"}}), dataRequest("build-up.csv").dump(),
         403, "another origin"},
        {"another host (DNS rebinding)", "GET", "/api/files", withToken({{"Host", "evil.example:" + std::to_string(server_->port())}}),
         "", 403, "Host"},
        {"a cross-site fetch", "GET", "/api/files", withToken({{"Sec-Fetch-Site", "cross-site"}}), "", 403, "cross-site"},
        {"../ out of the folder", "POST", "/api/data", withToken(), dataRequest("../outside/secret.csv").dump(), 400,
         "leads out of the studio's folder"},
        {"an absolute path", "POST", "/api/data", withToken(), dataRequest("/etc/passwd").dump(), 400, "an absolute path"},
        {"a symbolic link to a file out", "POST", "/api/data", withToken(), dataRequest("link-out.csv").dump(), 400,
         "symbolic link that leads out"},
        {"a file under a linked folder out", "POST", "/api/data", withToken(), dataRequest("sub-out/secret.csv").dump(), 400,
         "symbolic link that leads out"},
        {"an upload named out of the folder", "POST", "/api/upload?name=..%2Fx.csv", withToken(), "1,2\n", 400, "plain file name"},
        {"an upload over the limit", "POST", "/api/upload?name=big.csv", withToken(), std::string(5000, 'x'), 413,
         "larger than the studio's limit"},
        {"an upload over an existing file", "POST", "/api/upload?name=rates.csv", withToken(), "1,2\n", 409, "exists"},
        {"an upload over a link out", "POST", "/api/upload?name=link-out.csv", withToken(), "1,2\n", 400, "symbolic link"},
        {"a session that is not JSON", "PUT", "/api/session", withToken(), "{", 400, "not JSON"},
        {"a porosity above 1", "POST", "/api/data", withToken(),
         [&] { json q = dataRequest("build-up.csv"); q["properties"]["porosity"] = 2; return q.dump(); }(), 400,
         "properties.porosity: must be at most 1"},
        {"a range the wrong way round", "POST", "/api/data", withToken(),
         [&] { json q = dataRequest("build-up.csv"); q["semilogRange"] = {20, 3}; return q.dump(); }(), 400,
         "semilogRange: must be 0 < A < B"},
        {"a line the studio does not fit", "POST", "/api/data", withToken(),
         [&] { json q = dataRequest("build-up.csv"); q["lineRanges"] = {{"horner", {3, 20}}}; return q.dump(); }(), 400,
         "lineRanges.horner: is not a line of the studio"},
        {"a line's range that is not two times", "POST", "/api/data", withToken(),
         [&] { json q = dataRequest("build-up.csv"); q["lineRanges"] = {{"squareRoot", {3}}}; return q.dump(); }(), 400,
         "lineRanges.squareRoot: must be two elapsed times"},
        {"a period the test does not have", "POST", "/api/data", withToken(),
         [&] { json q = dataRequest("build-up.csv"); q["period"] = 3; return q.dump(); }(), 400, "period: must be between 1 and 2"},
        {"a model without its permeability", "POST", "/api/model", withToken(),
         [&] { json q = dataRequest("build-up.csv"); q["model"] = {{"skin", 1}, {"storage", 0.05}}; return q.dump(); }(), 400,
         "model.permeability: is needed"},
        {"an unknown call", "GET", "/api/nothing", withToken(), "", 404, "no such page"},
    };
    httplib::Client c = client();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A method other than GET or PUT is sent as POST. The JSON requests posted here go out as
        // application/octet-stream too, and their rows still expect a refusal of the contents.
        httplib::Result r = k.method == "GET"    ? c.Get(k.path, k.headers)
                            : k.method == "PUT"  ? c.Put(k.path, k.headers, k.body, "application/json")
                                                 : c.Post(k.path, k.headers, k.body, "application/octet-stream");
        // Without an answer there is no response to read, so the test stops here; a wrong status
        // or message below lets the remaining rows run.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, k.status);
        EXPECT_NE(errorOf(r).find(k.message), std::string::npos) << errorOf(r);
    }
    // Nothing was written outside, nor the refused uploads inside.
    EXPECT_FALSE(fs::exists(dir_ / "x.csv"));
    // The 5000-byte upload must not leave its first part behind either.
    EXPECT_FALSE(fs::exists(work_ / "big.csv"));
    // Had the upload to link-out.csv been written through the link, its "1,2" would stand here in
    // place of the original three lines.
    std::ifstream secret(dir_ / "outside" / "secret.csv");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), {}), "time,pressure\n0,1\n1,2\n");
}

// The steps depend on their order: the files are listed before more.csv is added, and the session
// is read once before it is first stored.
TEST_F(StudioServerTest, AnswersItsOwnPageWithTheToken) {
    httplib::Client c = client();
    // The page takes its token from the query, whereas the API calls below send it as a header.
    const auto page = c.Get("/?token=" + kToken);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<title>studio</title>"), std::string::npos);
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("connect-src 'self'"), std::string::npos);

    // The page's own origin and a link inside the folder are fine; links out are not listed.
    const std::string origin = "http://127.0.0.1:" + std::to_string(server_->port());
    // The port is part of an origin, so the accepted Origin has to carry the server's own.
    const auto files = c.Get("/api/files", withToken({{"Origin", origin}, {"Sec-Fetch-Site", "same-origin"}}));
    ASSERT_TRUE(files);
    ASSERT_EQ(files->status, 200) << files->body;
    // JSON arrays are compared in order, so this also fixes the sorting by name. The inner link
    // appears under its own name, not that of its target.
    EXPECT_EQ(json::parse(files->body)["files"], json({"build-up.csv", "link-in.csv", "rates.csv"}));

    // The name is new, unlike rates.csv in the refusal table, which gets 409. The content is a
    // heading without any readings, so an upload is stored without having to be usable data.
    const auto up = c.Post("/api/upload?name=more.csv", withToken(), "time,pressure\n", "application/octet-stream");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->status, 200) << up->body;
    EXPECT_TRUE(fs::exists(work_ / "more.csv"));

    // The session file: none yet, then what was put.
    const auto none = c.Get("/api/session", withToken());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->body, "{}");
    // A model without permeability is refused by /api/model, but a session holding one is stored
    // as it stands.
    const json session = {{"gauge", "build-up.csv"}, {"model", {{"skin", 2.5}}}};
    ASSERT_EQ(c.Put("/api/session", withToken(), session.dump(), "application/json")->status, 200);
    // Both sides are compared as parsed JSON, so the spacing and key order of the stored text do
    // not matter.
    EXPECT_EQ(json::parse(c.Get("/api/session", withToken())->body), session);
    EXPECT_TRUE(fs::exists(work_ / kStudioSessionFile));

    // Analysing through link-in.csv shows that a link whose target stays inside the folder can be
    // read as well as listed.
    const auto data = c.Post("/api/data", withToken(), dataRequest("link-in.csv").dump(), "application/json");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->status, 200) << data->body;
    const json d = json::parse(data->body);
    EXPECT_EQ(d["preview"]["gauge"]["pressureUnit"], "psia");
    EXPECT_EQ(d["responses"].size(), 2u);
}

// The example build-up was made from a vertical well with storage and skin
// (k 50 mD, S 2, C 0.05 m³/MPa) plus noise of 0.0005 MPa: the analytical
// engine's model at that truth lies on the data within the noise, and a
// skin moved off it does not.
TEST_F(StudioServerTest, TheModelAtTheExamplesTruthLiesOnItsData) {
    const StudioFolder folder(work_);
    json request = dataRequest("build-up.csv");
    const json data = studioData(folder, request);
    // Writes the model into the shared request and returns the root mean square of data minus
    // model. Permeability and storage stay fixed, so the two calls differ in skin alone. Pressures
    // are paired by index, which needs one model pressure for each reading.
    const auto rms = [&](double skin) {
        request["model"] = {{"permeability", 50}, {"skin", skin}, {"storage", 0.05}};
        const json model = studioModel(folder, request);
        const json& h = data["history"];
        const json& m = model["history"];
        EXPECT_EQ(m["pressure"].size(), h["pressure"].size());
        double sum = 0.0;
        int n = 0;
        // Readings at or before time zero are left out, and n counts just the summed ones, so the
        // skipped readings do not make the mean look smaller.
        for (std::size_t i = 0; i < h["time"].size(); ++i)
            if (h["time"][i].get<double>() > 0.0) {
                const double d = h["pressure"][i].get<double>() - m["pressure"][i].get<double>();
                sum += d * d;
                ++n;
            }
        return std::sqrt(sum / n);
    };
    // p_i is taken as the first reading (itself noisy): within a few times the noise.
    EXPECT_LT(rms(2.0), 0.002);
    // Shows that the first check can fail: noise of 0.0005 with an equal offset in p_i gives an
    // rms near 0.0007, under the 0.002 limit, while a skin wrong by 2 must exceed fifty times that
    // limit.
    EXPECT_GT(rms(4.0), 0.1);
}

// The chosen period's straight-line plots are those of the command's
// results: the semilog and Horner lines end at the results' p*, a √t range
// given fits the √t line over it, the lines not fitted come as points, a
// drawdown has no Horner plot and a build-up no Cartesian one.
TEST_F(StudioServerTest, ThePeriodsStraightLinePlotsCarryTheResultsLines) {
    const StudioFolder folder(work_);
    json request = dataRequest("build-up.csv");
    request["period"] = 2;
    // This is the range given for both the semilog and the Horner line; lineRanges has no entry
    // for Horner and refuses one, as the table above shows.
    request["semilogRange"] = {3, 20};
    request["lineRanges"] = {{"squareRoot", {0.5, 2}}};
    const json d = studioData(folder, request);
    // Period 2 was asked for, yet its lines are at index 0: the index is a place in the results,
    // not the number of the period.
    const json& lines = d["results"]["periods"][0]["lines"];
    // Finds a line by its plot's name. If there is none it returns null, and reading a number from
    // that throws, so a missing line fails the test.
    const auto resultLine = [&](const std::string& plot) {
        for (const json& l : lines)
            if (l["plot"] == plot) return l;
        return json();
    };
    std::map<std::string, json> plots;
    for (const json& p : d["plots"]) plots[p["plot"]] = p;
    ASSERT_EQ(plots.size(), 4u);
    EXPECT_FALSE(plots.count("cartesian"));
    for (const char* kind : {"semilog", "horner"}) {
        SCOPED_TRACE(kind);
        const json& line = plots[kind]["line"];
        ASSERT_TRUE(line.is_object());
        // A point is a pair of x and y, so index 1 of the marker is the pressure to compare with
        // p*.
        EXPECT_DOUBLE_EQ(line["marker"]["at"][1].get<double>(), resultLine(kind)["results"]["pStar"]["value"].get<double>());
        // first and last are both included, hence the added one: indices 10 to 14 are 5 points.
        EXPECT_EQ(line["last"].get<int>() - line["first"].get<int>() + 1, resultLine(kind)["fit"]["points"].get<int>());
    }
    const json& root = plots["squareRoot"];
    ASSERT_TRUE(root["line"].is_object());
    // The slope is rebuilt from the two drawn ends, in the plot's own coordinates. Rounding in the
    // differences calls for the relative tolerance below instead of exact equality.
    const double slope = (root["line"]["to"][1].get<double>() - root["line"]["from"][1].get<double>()) /
                         (root["line"]["to"][0].get<double>() - root["line"]["from"][0].get<double>());
    EXPECT_NEAR(slope, resultLine("squareRoot")["fit"]["slope"].get<double>(), 1e-9 * std::fabs(slope));
    // The given range is in elapsed time, so it is checked against elapsed and not against x, the
    // plot's square root axis.
    EXPECT_GE(root["elapsed"][root["line"]["first"].get<int>()].get<double>(), 0.5);
    EXPECT_LE(root["elapsed"][root["line"]["last"].get<int>()].get<double>(), 2.0);
    EXPECT_TRUE(plots["quarterRoot"]["line"].is_null());
    EXPECT_EQ(plots["quarterRoot"]["x"].size(), plots["quarterRoot"]["y"].size());

    // Both ranges were chosen for the build-up, so they are removed before the same request is
    // used again for the drawdown.
    request["period"] = 1;
    request.erase("lineRanges");
    request.erase("semilogRange");
    std::set<std::string> drawdown;
    const json first = studioData(folder, request);
    for (const json& p : first["plots"]) drawdown.insert(p["plot"]);
    EXPECT_EQ(drawdown, (std::set<std::string>{"semilog", "squareRoot", "quarterRoot", "cartesian"}));
}

// The import options of the data request are welltest data's flags, read by
// its parser: a cut given on the page removes the points the command's
// --cut removes and gives its results; an option the command lacks, a flag
// given a value, a file named here, or a value the import refuses comes back
// with the program's message naming the option.
TEST_F(StudioServerTest, ImportOptionsReadTheFilesAsTheDataCommandsFlags) {
    const StudioFolder folder(work_);
    json request = dataRequest("build-up.csv");
    request["period"] = 2;
    const json plain = studioData(folder, request);
    // The flag sort set to false has no counterpart in the command below, and the results must
    // still agree, so an unset flag has to count as not given.
    request["import"] = {{"cut", {"30,40"}}, {"pressure-column", "Pressure (psia)"}, {"time-unit", ""}, {"sort", false}};
    const json cut = studioData(folder, request);

    // Outside work_, so the command's output does not mix with the studio's files, yet still under
    // dir_, so TearDown removes it.
    const fs::path out = dir_ / "command";
    // The command goes through the shell, which is why the column name with its space and brackets
    // is quoted.
    const std::string command = std::string(WELLTEST_PROGRAM) + " data " + (work_ / "build-up.csv").string() +
                                " --rates-file " + (work_ / "rates.csv").string() +
                                " --period 2 --cut 30,40 --pressure-column 'Pressure (psia)'"
                                " --thickness 10 --viscosity 1 --volume-factor 1.2 --porosity 0.15"
                                " --compressibility 0.001 --well-radius 0.1 -q -o " + out.string() + " > /dev/null 2>&1";
    // The test has to stop here on failure, since the results file read next would not be there.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out / "results.json");
    const json expected = json::parse(file);

    const json& time = cut["history"]["time"];
    EXPECT_LT(time.size(), plain["history"]["time"].size());
    // Both bounds are strict, so a reading at exactly 30 or 40 passes whether or not the cut
    // includes its ends.
    for (const json& t : time) EXPECT_FALSE(t.get<double>() > 30.0 && t.get<double>() < 40.0) << t;
    const auto semilog = [](const json& results) {
        for (const json& l : results["periods"][0]["lines"])
            if (l["plot"] == "semilog") return l["results"];
        return json();
    };
    ASSERT_TRUE(semilog(expected).is_object()) << expected.dump();
    for (const char* key : {"permeability", "skin"}) {
        SCOPED_TRACE(key);
        EXPECT_DOUBLE_EQ(semilog(cut["results"])[key]["value"].get<double>(), semilog(expected)[key]["value"].get<double>());
    }
    // The cut must change the fit. If it did not, a studio that ignored the option would still
    // agree with the command above.
    EXPECT_NE(semilog(cut["results"]), semilog(plain["results"]));

    // Refused, through the server, with the option's name.
    httplib::Client c = client();
    // A pair of a name and a value in braces becomes a member of an object, while {"h", "s"} stays
    // a list of two strings; that list is refused because time-unit, unlike cut, takes one value.
    const std::pair<json, std::string> refusals[] = {
        {{{"no-such-option", 1}}, "import.no-such-option: is not an option of welltest data"},
        {{{"help", true}}, "import.help: is not an option of welltest data"},
        {{{"rates-file", "rates.csv"}}, "import.rates-file: is chosen on the page"},
        {{{"sort", "yes"}}, "import.sort: is a flag"},
        {{{"time-unit", {"h", "s"}}}, "import.time-unit: takes one value"},
        {{{"decimate", "many"}}, "--decimate"},
        {{{"pressure-column", "Pressure (bar)"}}, "Pressure (bar)"},
        {{{"cut", {"90,80"}}}, "cut"},
        {json::array({1}), "import: must be an object"},
    };
    for (const auto& [import, message] : refusals) {
        SCOPED_TRACE(import.dump());
        // A fresh copy for each refusal, with the whole import object replaced, so no earlier
        // option is left in it.
        json r = request;
        r["import"] = import;
        const auto answer = c.Post("/api/data", withToken(), r.dump(), "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_NE(errorOf(answer).find(message), std::string::npos) << errorOf(answer);
    }
}
