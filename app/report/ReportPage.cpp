/*
 * Builds one HTML page, with style and pictures embedded, from an analysis folder and writes it
 * into that folder. writeReport reads the folder and passes it to reportPage, which sorts the
 * top-level entries of each document into inputs, results, warnings and notes. Tables are made by
 * recursion: valueHtml picks a form for a JSON value, and objectTable and recordTable call it
 * again for what they contain. A Source goes along on the way down, so that units and the file's
 * name can be given at any depth.
 */
#include "report/ReportPage.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <regex>
#include <set>

#include "model/InputFile.h"
#include "output/CheckedFile.h"
#include "report/HtmlText.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace welltest::app {

namespace {

// Rows of a table of objects shown before the rest is left to the file.
constexpr std::size_t kMaxRows = 60;
// Numbers of a list shown in one cell.
constexpr std::size_t kMaxListed = 16;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// the bytes of non-ASCII text can be where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Top-level keys that describe what went in rather than what came out.
bool isInputKey(const std::string& key) {
    // Entries must be in lower case, because the key is lowered before the lookup. A key that is
    // missing here is shown among the results.
    static const std::set<std::string> keys = {
        "input", "inputs", "model", "modelfile", "data", "datafile", "gauge", "gaugefile", "file", "files",
        "rates", "ratesfile", "import", "options", "properties", "engine", "command", "commandline", "program",
        "version", "description", "name", "units", "column", "pressurecolumn", "timezero", "source", "settings",
        "bourdetwindow", "parametersgiven", "startfrom", "weights", "terms"};
    return keys.count(lower(key)) > 0;
}

// Any key that contains the word counts, so importWarnings is found as well as warnings.
bool isWarningKey(const std::string& key) { return lower(key).find("warning") != std::string::npos; }

// What the command chose or assumed, said beside the warnings.
bool isNoteKey(const std::string& key) {
    const std::string k = lower(key);
    return k == "notes" || k == "importnotes" || k == "assumptions";
}

// The unit a key names by its suffix (value_MPa → value, MPa;
// rate_m3_per_d and rate_m3d → rate, m³/d; rmsMPa → rms, MPa).
std::pair<std::string, std::string> keyAndUnit(const std::string& key) {
    // The split is at the first underscore. A key that starts with one, or whose only one is its
    // last character, has no usable name or unit on one side and is kept whole.
    const std::size_t u = key.find('_');
    if (u == std::string::npos || u == 0 || u + 1 == key.size()) {
        // rmsMPa → rms, MPa
        const std::string mpa = "MPa";
        // The key must be longer than the suffix, or a key that is just "MPa" would be left with
        // an empty name.
        if (key.size() > mpa.size() && key.compare(key.size() - mpa.size(), mpa.size(), mpa) == 0)
            return {key.substr(0, key.size() - mpa.size()), mpa};
        return {key, ""};
    }
    std::string unit = key.substr(u + 1);
    // Taken on its own because the replacements below would give m³d, without the slash.
    if (unit == "m3d") return {key.substr(0, u), "m³/d"};
    const auto replace = [&unit](const std::string& from, const std::string& to) {
        // The search goes on behind the text just inserted, so a replacement is never scanned
        // again.
        for (std::size_t at = unit.find(from); at != std::string::npos; at = unit.find(from, at + to.size()))
            unit.replace(at, from.size(), to);
    };
    // For rate_m3_per_d the unit m3_per_d becomes m3/d here and m³/d in the next step.
    replace("_per_", "/");
    replace("m3", "m³");
    replace("m2", "m²");
    return {key.substr(0, u), unit};
}

// The document a value comes from: its file name, and its table of units by
// quantity (summary.json of a run: "pressure": "MPa", …), when it has one.
struct Source {
    std::string name;
    // Not owned: it points into the document, which must outlive this object. Null means that the
    // document has no table of units.
    const json* units = nullptr;
};

// The unit of a key that names no unit by its suffix, from the document's
// table of units: the quantity the key ends with (finalPressure → pressure,
// totalCompressibility → compressibility). Empty when none fits: no unit is
// better than a wrong one.
std::string unitOfQuantity(const std::string& key, const Source& source) {
    if (!source.units) return "";
    const std::string k = lower(key);
    std::string best, unit;
    for (auto it = source.units->begin(); it != source.units->end(); ++it) {
        const std::string q = lower(it.key());
        // The longest fitting quantity wins: with both rate and flowRate in the table,
        // finalFlowRate takes the unit of flowRate. Since best starts empty, an empty quantity
        // name is passed over as well, although it would end any key.
        if (!it.value().is_string() || q.size() <= best.size() || q.size() > k.size()) continue;
        if (k.compare(k.size() - q.size(), q.size(), q) == 0) {
            best = q;
            unit = it.value().get<std::string>();
        }
    }
    return unit;
}

std::string scalarText(const json& v) {
    if (v.is_null()) return "<span class=\"none\">not determined</span>";
    // Reading the string itself, not its dump, keeps JSON's quotes and escapes off the page.
    if (v.is_string()) return escapeHtml(v.get<std::string>());
    if (v.is_number()) return "<span class=\"num\">" + escapeHtml(v.dump()) + "</span>";
    return escapeHtml(v.dump());  // booleans
}

bool isScalar(const json& v) { return !v.is_object() && !v.is_array(); }

// Declared ahead because the table functions below call it for their cells while it calls them for
// nested values.
std::string valueHtml(const json& v, const Source& file);

std::string objectTable(const json& object, const Source& file) {
    std::string html = "<table class=\"kv\"><tbody>\n";
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto [name, unit] = keyAndUnit(it.key());
        const json* value = &it.value();
        // Only a number, boolean or null takes its unit from the document's table. Text needs
        // none, and the entries of a nested value look up their own.
        if (unit.empty() && isScalar(*value) && !value->is_string()) unit = unitOfQuantity(it.key(), file);
        // {"value": 12.3, "unit": "mD"}: the value in its row, with its unit.
        if (value->is_object() && value->size() == 2 && value->contains("value") && value->contains("unit") &&
            (*value)["unit"].is_string()) {
            // The object's own unit replaces whatever the key suggested. This holds for exactly
            // these two members; an object with a third one is shown as a nested table.
            unit = (*value)["unit"].get<std::string>();
            value = &(*value)["value"];
        }
        html += "<tr><th>" + escapeHtml(name) + "</th><td>" + valueHtml(*value, file) + "</td><td class=\"unit\">" +
                escapeHtml(unit) + "</td></tr>\n";
    }
    return html + "</tbody></table>";
}

// A list of records as one table, a column per key (its unit in the title).
std::string recordTable(const json& list, const Source& file) {
    // Columns stand in the order in which their keys first appear, gathered from the whole list,
    // so records need not have the same keys. A record without a key gets an empty cell.
    std::vector<std::string> columns;
    for (const json& r : list)
        for (auto it = r.begin(); it != r.end(); ++it)
            if (std::find(columns.begin(), columns.end(), it.key()) == columns.end()) columns.push_back(it.key());
    std::string html = "<table class=\"records\"><thead><tr>";
    for (const std::string& c : columns) {
        auto [name, unit] = keyAndUnit(c);
        if (unit.empty()) unit = unitOfQuantity(c, file);
        html += "<th>" + escapeHtml(name) + (unit.empty() ? "" : " (" + escapeHtml(unit) + ")") + "</th>";
    }
    html += "</tr></thead><tbody>\n";
    // The limit keeps long lists from flooding the page. Of 75 records the first 60 are shown,
    // followed by a note that gives both numbers and the file.
    const std::size_t shown = std::min(list.size(), kMaxRows);
    for (std::size_t i = 0; i < shown; ++i) {
        html += "<tr>";
        for (const std::string& c : columns)
            html += "<td>" + (list[i].contains(c) ? valueHtml(list[i][c], file) : std::string()) + "</td>";
        html += "</tr>\n";
    }
    html += "</tbody></table>";
    if (shown < list.size())
        html += "<p class=\"note\">The first " + std::to_string(shown) + " of " + std::to_string(list.size()) +
                " rows; all of them in " + escapeHtml(file.name) + ".</p>";
    return html;
}

std::string valueHtml(const json& v, const Source& file) {
    if (isScalar(v)) return scalarText(v);
    if (v.is_object()) return v.empty() ? "" : objectTable(v, file);
    // This test must come before the two below, because std::all_of is true for an empty list,
    // which would then become a table without columns.
    if (v.empty()) return "<span class=\"none\">none</span>";
    if (std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_object(); })) return recordTable(v, file);
    if (std::all_of(v.begin(), v.end(), isScalar)) {
        std::string html;
        const std::size_t shown = std::min(v.size(), kMaxListed);
        // A list of 20 numbers shows its first 16, then the total and the file that holds them
        // all.
        for (std::size_t i = 0; i < shown; ++i) html += (i ? ", " : "") + scalarText(v[i]);
        if (shown < v.size())
            html += " … (" + std::to_string(v.size()) + " values; all of them in " + escapeHtml(file.name) + ")";
        return html;
    }
    // What remains are mixed lists and lists of lists. Each element goes through valueHtml again,
    // so the inner lists get the form that suits them.
    std::string html = "<ol>";
    for (const json& e : v) html += "<li>" + valueHtml(e, file) + "</li>";
    return html + "</ol>";
}

std::string warningItems(const json& v) {
    // Nested lists are flattened, so each warning becomes an item of its own. An empty list gives
    // no text at all, which lets reportPage write "none" for the section.
    if (v.is_array()) {
        std::string html;
        for (const json& e : v) html += warningItems(e);
        return html;
    }
    // The empty Source means that no units are looked up and that a shortened list would name no
    // file.
    return "<li>" + valueHtml(v, Source{}) + "</li>\n";
}

// The SVG element of a picture file, without its XML prolog, every id
// prefixed so that it stays unique in the page.
std::string inlineSvg(const fs::path& file, int index) {
    std::string svg = readInputFile(file, "picture", kMaxMeasuredFileBytes);
    // The XML declaration and document type before the element belong to a file of its own and
    // have no place in the body of an HTML page.
    const std::size_t start = svg.find("<svg");
    if (start == std::string::npos) throw std::runtime_error("report: " + file.string() + " holds no <svg> element");
    svg.erase(0, start);
    // Pictures often use the same ids, and in one page a reference would then find the first
    // picture's element. For index 2, id="clip" becomes id="f2-clip" and url(#clip) becomes
    // url(#f2-clip).
    const std::string prefix = "f" + std::to_string(index) + "-";
    // The definitions and both forms of reference have to be renamed alike, or a picture would
    // lose the shapes and clips it refers to. The href pattern also matches within xlink:href.
    // Being static, the expressions are compiled once for all pictures.
    static const std::regex id(R"re(\bid="([^"]*)")re"), url(R"re(url\(#([^)]*)\))re"),
        href(R"re(href="#([^"]*)")re");
    svg = std::regex_replace(svg, id, "id=\"" + prefix + "$1\"");
    svg = std::regex_replace(svg, url, "url(#" + prefix + "$1)");
    svg = std::regex_replace(svg, href, "href=\"#" + prefix + "$1\"");
    return svg;
}

// The text goes into the page as it stands, so a note for maintainers inside it would be sent
// along. In print, `section + section` starts each section but the first on a new page, which
// leaves the first one under the header.
const char* kStyle = R"css(
body { font-family: sans-serif; font-size: 10pt; margin: 2em; color: #111; }
h1 { font-size: 16pt; } h2 { font-size: 13pt; border-bottom: 1px solid #888; } h3 { font-size: 11pt; }
table { border-collapse: collapse; margin: 0.3em 0; }
th, td { border: 1px solid #bbb; padding: 2px 6px; text-align: left; vertical-align: top; }
table.kv > tbody > tr > th { background: #f2f2f2; font-weight: normal; }
table.records > thead th { background: #e6e6e6; }
td.unit { color: #444; white-space: nowrap; }
.num { font-variant-numeric: tabular-nums; }
.none, .note { color: #666; font-style: italic; }
figure { margin: 1em 0; break-inside: avoid; page-break-inside: avoid; }
figure svg { max-width: 100%; height: auto; }
figcaption { font-size: 9pt; color: #444; }
ul.warnings li { color: #8a4b00; }
@page { size: A4; margin: 15mm; }
@media print {
  body { margin: 0; }
  section + section { break-before: page; page-break-before: always; }
  table, tr { break-inside: avoid; page-break-inside: avoid; }
}
)css";

// A match's fitted parameters first: value, unit and 95 % interval.
std::string fittedTable(const json& parameters) {
    std::string html = "<table class=\"records\" id=\"fitted\"><thead><tr><th>parameter</th><th>path</th><th>value</th>"
                       "<th>unit</th><th>95 % interval</th><th>determined</th></tr></thead><tbody>\n";
    for (const json& p : parameters) {
        // A missing key leaves the cell empty, while one that is present but null reads "not
        // determined". The unit comes from the parameter's own entry, as this Source has no table
        // of units.
        const auto text = [&p](const char* key) { return p.contains(key) ? valueHtml(p[key], Source{"match.json"}) : std::string(); };
        // This text stands unless ci95 is a list of exactly two values: [1.2, 1.8] is shown as
        // "1.2 to 1.8".
        std::string interval = "<span class=\"none\">not determined</span>";
        if (p.contains("ci95") && p["ci95"].is_array() && p["ci95"].size() == 2)
            interval = scalarText(p["ci95"][0]) + " to " + scalarText(p["ci95"][1]);
        html += "<tr><td>" + text("label") + "</td><td>" + text("path") + "</td><td>" + text("value") + "</td><td>" +
                text("unit") + "</td><td>" + interval + "</td><td>" + text("determined") + "</td></tr>\n";
    }
    return html + "</tbody></table>\n";
}

}  // namespace

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // gmtime_r fills the caller's tm, unlike gmtime, whose result is shared static storage that
    // another call may overwrite.
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &tm);
    return text;
}

std::string reportPage(const AnalysisFolder& a, const ReportContext& context) {
    const std::string kind = analysisName(a.kind);
    // Only the name and path on the page come from shownFolder; the files are read from a.folder.
    // Making the path absolute and normal gives a folder entered as "." its real name.
    const fs::path shown = fs::absolute(context.shownFolder.empty() ? a.folder : context.shownFolder).lexically_normal();
    // A path that ends in a slash has an empty filename, so for /out/run1/ the name is taken from
    // the parent path, which is /out/run1.
    const std::string folderName =
        shown.filename().empty() ? shown.parent_path().filename().string() : shown.filename().string();
    std::string inputs, results, warnings, notes;
    for (const auto& [name, doc] : a.documents) {
        // Only an object can serve as the table of units. The pointer refers into a.documents,
        // which stays unchanged while the page is built.
        const Source file{name, doc.is_object() && doc.contains("units") && doc["units"].is_object() ? &doc["units"] : nullptr};
        // A document that is a list or a single value has no keys to sort by, so it goes to the
        // results whole.
        if (!doc.is_object()) {
            results += "<h3>" + escapeHtml(file.name) + "</h3>\n" + valueHtml(doc, file) + "\n";
            continue;
        }
        json in = json::object(), out = json::object();
        // The first test that fits decides, so a key that mentions a warning goes to the warnings
        // whatever else it names, and a key that fits no test is a result. The ordered JSON type
        // keeps the entries in the file's order.
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (isWarningKey(it.key())) warnings += warningItems(it.value());
            else if (isNoteKey(it.key())) notes += warningItems(it.value());
            else if (isInputKey(it.key())) in[it.key()] = it.value();
            else out[it.key()] = it.value();
        }
        if (!in.empty()) inputs += "<h3>From " + escapeHtml(file.name) + "</h3>\n" + objectTable(in, file) + "\n";
        // The short table comes before the general one and does not replace it: the parameters
        // stay in `out` and appear there again with all their keys.
        if (a.kind == AnalysisKind::match && doc.contains("parameters") && doc["parameters"].is_array())
            results += "<h3>Fitted parameters</h3>\n" + fittedTable(doc["parameters"]);
        if (!out.empty()) results += "<h3>" + escapeHtml(file.name) + "</h3>\n" + objectTable(out, file) + "\n";
    }
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>welltest " + kind +
                       ": " + escapeHtml(folderName) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    html += "<header><h1>welltest " + kind + ": " + escapeHtml(folderName) + "</h1>\n<table class=\"kv\"><tbody>\n" +
            "<tr><th>analysis</th><td>" + kind + "</td></tr>\n<tr><th>folder</th><td>" +
            escapeHtml(shown.string()) + "</td></tr>\n<tr><th>report made</th><td>" +
            escapeHtml(context.date) + "</td></tr>\n<tr><th>program</th><td id=\"program-version\">" +
            escapeHtml(context.programVersion) + "</td></tr>\n</tbody></table></header>\n";

    html += "<section id=\"inputs\"><h2>Inputs</h2>\n" + inputs + "<h3>Files of the folder</h3>\n<ul>\n";
    for (const fs::path& f : a.files) html += "<li>" + escapeHtml(f.generic_string()) + "</li>\n";
    html += "</ul></section>\n";

    // Results, warnings and plots are written even when they are empty, with a line that says so,
    // so a reader can tell that there was nothing to show.
    html += "<section id=\"results\"><h2>Results</h2>\n" +
            (results.empty() ? std::string("<p class=\"none\">The folder's documents hold no results.</p>\n") : results) +
            "</section>\n";

    html += "<section id=\"warnings\"><h2>Warnings</h2>\n" +
            (warnings.empty() ? std::string("<p class=\"none\">none</p>\n") : "<ul class=\"warnings\">\n" + warnings + "</ul>\n") +
            (notes.empty() ? std::string() : "<h3>Notes: what was chosen or assumed</h3>\n<ul>\n" + notes + "</ul>\n") +
            "</section>\n";

    html += "<section id=\"plots\"><h2>Plots</h2>\n";
    if (a.pictures.empty()) html += "<p class=\"none\">The folder holds no pictures.</p>\n";
    int index = 0;
    // Counting up for each picture gives every one its own id prefix, starting with f1-. The
    // caption is relative to the folder, since a.pictures holds paths that include it.
    for (const fs::path& p : a.pictures) {
        const std::string name = fs::relative(p, a.folder).generic_string();
        html += "<figure data-file=\"" + escapeHtml(name) + "\">\n" + inlineSvg(p, ++index) + "\n<figcaption>" +
                escapeHtml(name) + "</figcaption></figure>\n";
    }
    html += "</section>\n</body>\n</html>\n";
    return html;
}

fs::path writeReport(const fs::path& folder, const std::string& programVersion, const fs::path& shownFolder) {
    // A folder that is not recognised throws here, before anything is written. A report.html from
    // an earlier run is left out of the file list, so making the report again does not list the
    // report itself.
    const AnalysisFolder analysis = readAnalysisFolder(folder);
    const fs::path file = folder / "report.html";
    // The page is complete in memory before the writing starts, so a picture that cannot be read
    // or has no <svg> element leaves an earlier report as it was.
    writeCheckedFile(file, reportPage(analysis, {programVersion, utcNow(), shownFolder}));
    return file;
}

}  // namespace welltest::app
