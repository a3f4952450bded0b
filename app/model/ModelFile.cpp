#include "model/ModelFile.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "data/RateHistory.h"
#include "model/GasComponentNames.h"
#include "model/TimeNodes.h"

namespace welltest::app {

using nlohmann::json;

const char* timeSchemeName(TimeScheme scheme) {
    return scheme == TimeScheme::bdf2 ? "bdf2" : "backward-euler";
}

std::optional<TimeScheme> parseTimeScheme(const std::string& text) {
    if (text == "bdf2") return TimeScheme::bdf2;
    if (text == "backward-euler") return TimeScheme::backwardEuler;
    return std::nullopt;
}

const char* wellKindName(WellKind kind) {
    switch (kind) {
        case WellKind::vertical: return "vertical";
        case WellKind::fractured: return "fractured";
        case WellKind::multiFractured: return "multiFractured";
    }
    return "?";
}

const char* conditionName(BoundaryCondition condition) {
    return condition == BoundaryCondition::constantPressure ? "constantPressure" : "noFlow";
}

namespace {

std::string formatNumber(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

const char* typeName(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "a number";
    }
}

// One JSON object of the model file, read field by field. Every field read
// is remembered, so that finish() can reject the ones nobody asked for
// (a misspelt field would otherwise be silently ignored).
class ObjectReader {
public:
    ObjectReader(const json& value, std::string path) : value_(value), path_(std::move(path)) {
        if (!value_.is_object())
            throw ModelError(path_, std::string("must be an object (got ") + typeName(value_) + ")");
    }

    std::string at(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
    const std::string& path() const { return path_; }

    bool has(const std::string& key) {
        known_.insert(key);
        return value_.contains(key);
    }

    const json& required(const std::string& key) {
        if (!has(key)) throw ModelError(at(key), "required field is missing");
        return value_.at(key);
    }

    double number(const std::string& key) { return asNumber(required(key), at(key)); }
    double number(const std::string& key, double fallback) {
        return has(key) ? asNumber(value_.at(key), at(key)) : fallback;
    }
    double positive(const std::string& key) { return checkPositive(number(key), at(key)); }
    double positive(const std::string& key, double fallback) {
        return has(key) ? checkPositive(number(key), at(key)) : fallback;
    }
    double nonNegative(const std::string& key, double fallback) {
        const double v = number(key, fallback);
        if (v < 0.0) throw ModelError(at(key), "must not be negative (got " + formatNumber(v) + ")");
        return v;
    }
    std::string string(const std::string& key) { return asString(required(key), at(key)); }
    std::string string(const std::string& key, const std::string& fallback) {
        return has(key) ? asString(value_.at(key), at(key)) : fallback;
    }
    const json& array(const std::string& key) {
        const json& v = required(key);
        if (!v.is_array()) throw ModelError(at(key), std::string("must be an array (got ") + typeName(v) + ")");
        return v;
    }
    Point point(const std::string& key) { return asPoint(required(key), at(key)); }

    // Rejects every field that was not asked for.
    void finish() const {
        for (auto it = value_.begin(); it != value_.end(); ++it)
            if (!known_.count(it.key())) throw ModelError(at(it.key()), "unknown field");
    }

    static double asNumber(const json& v, const std::string& path) {
        if (!v.is_number()) throw ModelError(path, std::string("must be a number (got ") + typeName(v) + ")");
        return v.get<double>();
    }
    static double checkPositive(double v, const std::string& path) {
        if (!(v > 0.0)) throw ModelError(path, "must be positive (got " + formatNumber(v) + ")");
        return v;
    }
    static std::string asString(const json& v, const std::string& path) {
        if (!v.is_string()) throw ModelError(path, std::string("must be a string (got ") + typeName(v) + ")");
        return v.get<std::string>();
    }
    static Point asPoint(const json& v, const std::string& path) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            throw ModelError(path, "must be a point [x, y] of two numbers");
        return {v[0].get<double>(), v[1].get<double>()};
    }

private:
    const json& value_;
    std::string path_;
    std::set<std::string> known_;
};

std::string indexed(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

std::vector<Point> readPoints(ObjectReader& r, const std::string& key, std::size_t minimum) {
    const json& list = r.array(key);
    if (list.size() < minimum)
        throw ModelError(r.at(key), "needs at least " + std::to_string(minimum) + " points (got " +
                                        std::to_string(list.size()) + ")");
    std::vector<Point> points;
    for (std::size_t i = 0; i < list.size(); ++i) points.push_back(ObjectReader::asPoint(list[i], indexed(r.at(key), i)));
    return points;
}

BoundaryCondition readCondition(const json& v, const std::string& path) {
    const std::string s = ObjectReader::asString(v, path);
    if (s == "noFlow") return BoundaryCondition::noFlow;
    if (s == "constantPressure") return BoundaryCondition::constantPressure;
    throw ModelError(path, "must be \"noFlow\" or \"constantPressure\" (got \"" + s + "\")");
}

Reservoir readReservoir(ObjectReader r, bool gas) {
    Reservoir res;
    res.initialPressure = r.positive("initialPressure");
    res.permeability = r.positive("permeability");
    res.thickness = r.positive("thickness");
    res.porosity = r.positive("porosity");
    if (res.porosity > 1.0)
        throw ModelError(r.at("porosity"), "must be a fraction no larger than 1 (got " + formatNumber(res.porosity) + ")");
    res.anisotropyRatio = r.positive("anisotropyRatio", 1.0);
    if (gas) {
        // The library computes these three from the gas at the initial
        // pressure; a value here would be silently overwritten.
        for (const char* key : {"viscosity", "volumeFactor", "totalCompressibility"})
            if (r.has(key))
                throw ModelError(r.at(key), "not used for a gas: it is computed from the composition at the initial pressure");
        if (res.initialPressure >= kMaxGasInitialPressure)
            throw ModelError(r.at("initialPressure"),
                             "a gas model needs an initial pressure below " + formatNumber(kMaxGasInitialPressure) +
                                 " MPa (got " + formatNumber(res.initialPressure) + ")");
    } else {
        res.viscosity = r.positive("viscosity");
        res.volumeFactor = r.positive("volumeFactor");
        res.totalCompressibility = r.positive("totalCompressibility");
    }
    r.finish();
    return res;
}

Fluid readFluid(const json* value, const std::string& path) {
    Fluid fluid;
    if (!value) return fluid;
    ObjectReader r(*value, path);
    const std::string type = r.string("type", "liquid");
    if (type == "liquid") {
        r.finish();
        return fluid;
    }
    if (type != "gas") throw ModelError(r.at("type"), "must be \"liquid\" or \"gas\" (got \"" + type + "\")");
    fluid.gas = true;
    fluid.temperatureC = r.number("temperature");
    if (!(fluid.temperatureC > -273.15))
        throw ModelError(r.at("temperature"), "must be above absolute zero, -273.15 °C (got " +
                                                  formatNumber(fluid.temperatureC) + ")");
    fluid.composition = parseComposition(r.required("composition"), r.at("composition"));
    r.finish();
    return fluid;
}

Schedule readSchedule(const json* value, const std::string& path) {
    Schedule s;
    if (!value) return s;
    ObjectReader r(*value, path);
    if (r.has("stepsPerDecade")) {
        const json& v = r.required("stepsPerDecade");
        if (!v.is_number_integer()) throw ModelError(r.at("stepsPerDecade"), "must be a whole number");
        const auto n = v.get<long long>();
        if (n < 1 || n > 500)
            throw ModelError(r.at("stepsPerDecade"), "must be between 1 and 500 (got " + std::to_string(n) + ")");
        s.stepsPerDecade = static_cast<int>(n);
    }
    s.firstTime = r.positive("firstTime", s.firstTime);
    if (r.has("timeScheme")) {
        const std::string text = r.string("timeScheme", "");
        const auto scheme = parseTimeScheme(text);
        if (!scheme) throw ModelError(r.at("timeScheme"), "must be \"bdf2\" or \"backward-euler\" (got \"" + text + "\")");
        s.timeScheme = *scheme;
    }
    r.finish();
    return s;
}

// "flowPeriods": { "rateFile": "rates.csv", … }: the periods of a measured
// rate history, its path relative to the model file's folder.
std::vector<FlowPeriod> readRateFilePeriods(ObjectReader r, const std::filesystem::path& folder) {
    const std::string file = r.string("rateFile");
    RateImportOptions o;
    o.rateUnit = r.string("rateUnit", "");
    o.timeUnit = r.string("timeUnit", "");
    o.dateFormat = r.string("dateFormat", "detect");
    o.delimiter = r.string("delimiter", "detect");
    o.timeColumn = r.string("timeColumn", "");
    o.rateColumn = r.string("rateColumn", "");
    if (r.has("decimalComma")) {
        const json& v = r.required("decimalComma");
        if (!v.is_boolean()) throw ModelError(r.at("decimalComma"), std::string("must be true or false (got ") + typeName(v) + ")");
        o.decimalComma = v.get<bool>();
    }
    const std::optional<double> last = r.has("lastDuration") ? std::optional<double>(r.positive("lastDuration")) : std::nullopt;
    r.finish();
    const std::filesystem::path path = std::filesystem::path(file).is_absolute() ? std::filesystem::path(file) : folder / file;
    return flowPeriodsFromRateFile(path.string(), o, last, r.at("rateFile"));
}

std::vector<FlowPeriod> readFlowPeriods(ObjectReader& r, const std::filesystem::path& folder) {
    if (r.has("flowPeriods") && r.required("flowPeriods").is_object())
        return readRateFilePeriods(ObjectReader(r.required("flowPeriods"), r.at("flowPeriods")), folder);
    const json& list = r.array("flowPeriods");
    const std::string path = r.at("flowPeriods");
    if (list.empty()) throw ModelError(path, "needs at least one flow period");
    if (list.size() > static_cast<std::size_t>(kMaxFlowPeriodsPerWell))
        throw ModelError(path, "at most " + std::to_string(kMaxFlowPeriodsPerWell) + " flow periods are allowed (got " +
                                   std::to_string(list.size()) + ")");
    std::vector<FlowPeriod> periods;
    for (std::size_t i = 0; i < list.size(); ++i) {
        ObjectReader p(list[i], indexed(path, i));
        FlowPeriod period;
        period.duration = p.positive("duration");
        period.rate = p.number("rate");
        p.finish();
        periods.push_back(period);
    }
    // The derivative of a period is taken against the superposition time,
    // whose weights divide by the change of rate: equal neighbours make it
    // meaningless (and they are one period anyway).
    for (std::size_t i = 1; i < periods.size(); ++i)
        if (periods[i].rate == periods[i - 1].rate)
            throw ModelError(indexed(path, i) + ".rate",
                             "equals the rate of the period before; merge the two periods");
    return periods;
}

bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
    return name != "." && name != "..";
}

FractureWings readWings(ObjectReader r) {
    FractureWings f;
    f.halfLength = r.positive("halfLength");
    f.azimuth = r.number("azimuth", 90.0);
    f.conductivity = r.positive("conductivity");
    f.storativity = r.nonNegative("storativity", 0.0);
    r.finish();
    return f;
}

PathFracture readPathFracture(ObjectReader r) {
    PathFracture f;
    f.at = r.number("at");
    if (f.at < 0.0) throw ModelError(r.at("at"), "must not be negative (got " + formatNumber(f.at) + ")");
    f.halfLength = r.positive("halfLength");
    if (r.has("azimuth")) f.azimuth = r.number("azimuth");
    f.conductivity = r.positive("conductivity");
    f.storativity = r.nonNegative("storativity", 0.0);
    r.finish();
    return f;
}

Well readWell(ObjectReader r, const std::filesystem::path& folder) {
    Well w;
    w.name = r.string("name");
    if (!validName(w.name))
        throw ModelError(r.at("name"), "must be 1 to 64 letters, digits, '-', '_' or '.' (it names output files; got \"" +
                                           w.name + "\")");
    const std::string type = r.string("type", "vertical");
    if (type == "vertical") w.kind = WellKind::vertical;
    else if (type == "fractured") w.kind = WellKind::fractured;
    else if (type == "multiFractured") w.kind = WellKind::multiFractured;
    else throw ModelError(r.at("type"), "must be \"vertical\", \"fractured\" or \"multiFractured\" (got \"" + type + "\")");

    w.storage = r.nonNegative("storage", 0.0);
    w.skin = r.number("skin", 0.0);
    if (w.kind != WellKind::vertical && w.skin != 0.0)
        throw ModelError(r.at("skin"), std::string("a ") + wellKindName(w.kind) +
                                           " well takes no skin: set 0 (fracture face and choked-fracture skins are not modelled)");
    if (w.kind == WellKind::multiFractured) {
        w.path = readPoints(r, "path", 2);
        for (std::size_t i = 1; i < w.path.size(); ++i)
            if (std::hypot(w.path[i].x - w.path[i - 1].x, w.path[i].y - w.path[i - 1].y) < 1e-3)
                throw ModelError(indexed(r.at("path"), i), "repeats the point before it");
        const json& list = r.array("fractures");
        if (list.empty()) throw ModelError(r.at("fractures"), "needs at least one fracture");
        for (std::size_t i = 0; i < list.size(); ++i)
            w.fractures.push_back(readPathFracture(ObjectReader(list[i], indexed(r.at("fractures"), i))));
    } else {
        w.location = r.point("location");
        w.radius = r.positive("radius", w.radius);
        if (w.kind == WellKind::fractured) {
            w.fracture = readWings(ObjectReader(r.required("fracture"), r.at("fracture")));
            if (w.fracture.halfLength <= 2.0 * w.radius)
                throw ModelError(r.at("fracture.halfLength"), "must be more than twice the wellbore radius");
        }
    }
    w.flowPeriods = readFlowPeriods(r, folder);
    r.finish();
    return w;
}

Boundary readBoundary(ObjectReader r) {
    Boundary b;
    const std::string shape = r.string("shape");
    if (shape == "circle") {
        b.shape = Boundary::Shape::circle;
        b.centre = r.has("centre") ? r.point("centre") : Point{};
        b.radius = r.positive("radius");
        b.conditions = {r.has("condition") ? readCondition(r.required("condition"), r.at("condition"))
                                           : BoundaryCondition::noFlow};
        if (r.has("conditions")) throw ModelError(r.at("conditions"), "a circle takes one \"condition\"");
    } else if (shape == "polygon") {
        b.shape = Boundary::Shape::polygon;
        b.points = readPoints(r, "points", 3);
        const bool one = r.has("condition"), each = r.has("conditions");
        if (one && each) throw ModelError(r.at("conditions"), "give either \"condition\" or \"conditions\", not both");
        if (each) {
            const json& list = r.array("conditions");
            if (list.size() != b.points.size())
                throw ModelError(r.at("conditions"), "needs one condition per edge: " + std::to_string(b.points.size()) +
                                                         " (got " + std::to_string(list.size()) + ")");
            for (std::size_t i = 0; i < list.size(); ++i)
                b.conditions.push_back(readCondition(list[i], indexed(r.at("conditions"), i)));
        } else {
            const BoundaryCondition c =
                one ? readCondition(r.required("condition"), r.at("condition")) : BoundaryCondition::noFlow;
            b.conditions.assign(b.points.size(), c);
        }
    } else {
        throw ModelError(r.at("shape"), "must be \"circle\" or \"polygon\" (got \"" + shape + "\")");
    }
    r.finish();
    return b;
}

Zone readZone(ObjectReader r) {
    Zone z;
    z.name = r.string("name", "");
    z.polygon = readPoints(r, "polygon", 3);
    z.permeabilityMultiplier = r.positive("permeabilityMultiplier", 1.0);
    z.storageMultiplier = r.positive("storageMultiplier", 1.0);
    r.finish();
    return z;
}

Barrier readBarrier(ObjectReader r) {
    Barrier b;
    b.name = r.string("name", "");
    b.start = r.point("start");
    b.end = r.point("end");
    b.width = r.positive("width", 2.0);
    if (std::hypot(b.end.x - b.start.x, b.end.y - b.start.y) < 1e-3)
        throw ModelError(r.at("end"), "coincides with start");
    r.finish();
    return b;
}

ConductiveSegment readSegment(ObjectReader r) {
    ConductiveSegment s;
    s.name = r.string("name", "");
    s.start = r.point("start");
    s.end = r.point("end");
    s.conductivity = r.positive("conductivity");
    s.storativity = r.nonNegative("storativity", 0.0);
    if (std::hypot(s.end.x - s.start.x, s.end.y - s.start.y) < 1e-3)
        throw ModelError(r.at("end"), "coincides with start");
    r.finish();
    return s;
}

MeshControls readMesh(const json* value, const std::string& path) {
    MeshControls m;
    if (!value) return m;
    ObjectReader r(*value, path);
    m.farSize = r.positive("farSize", 0.0);
    m.wellSize = r.positive("wellSize", 0.0);
    m.fractureSize = r.positive("fractureSize", 0.0);
    m.grading = r.positive("grading", m.grading);
    if (m.grading > 1.0) throw ModelError(r.at("grading"), "must be between 0 and 1 (got " + formatNumber(m.grading) + ")");
    r.finish();
    return m;
}

template <class T, class F>
std::vector<T> readList(ObjectReader& r, const std::string& key, F read) {
    std::vector<T> out;
    if (!r.has(key)) return out;
    const json& list = r.array(key);
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(read(ObjectReader(list[i], indexed(key, i))));
    return out;
}

const json* optional(ObjectReader& r, const json& root, const std::string& key) {
    return r.has(key) ? &root.at(key) : nullptr;
}

}  // namespace

GasComposition parseComposition(const json& value, const std::string& path) {
    if (!value.is_object())
        throw ModelError(path, std::string("must be an object of component names and mole percents (got ") +
                                   typeName(value) + ")");
    GasComposition c;
    std::vector<bool> seen(kGasComponentCount, false);
    double sum = 0.0;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string field = path.empty() ? it.key() : path + "." + it.key();
        const auto row = gasComponentRow(it.key());
        if (!row) throw ModelError(field, "unknown gas component (known: " + gasComponentNameList() + ")");
        if (seen[*row]) throw ModelError(field, "names " + gasComponentName(*row) + " a second time");
        seen[*row] = true;
        const double percent = ObjectReader::asNumber(it.value(), field);
        if (percent < 0.0 || percent > 100.0)
            throw ModelError(field, "must be a mole percent between 0 and 100 (got " + formatNumber(percent) + ")");
        c.molePercent[*row] = percent;
        sum += percent;
    }
    if (std::fabs(sum - 100.0) > kCompositionSumTolerance)
        throw ModelError(path, "mole percents must sum to 100 (got " + formatNumber(sum) + ")");
    return c;
}

Model parseModel(const std::string& jsonText) { return parseModelRelativeTo(jsonText, {}); }

Model parseModelRelativeTo(const std::string& jsonText, const std::filesystem::path& folder) {
    json root;
    try {
        root = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        // nlohmann's text starts with "[json.exception.parse_error.101] parse error at …".
        std::string what = e.what();
        const auto pos = what.find("] ");
        if (pos != std::string::npos) what = what.substr(pos + 2);
        throw ModelError("", "the model file is not valid JSON: " + what);
    }
    ObjectReader r(root, "");
    Model m;
    m.description = r.string("description", "");
    m.fluid = readFluid(optional(r, root, "fluid"), "fluid");
    m.reservoir = readReservoir(ObjectReader(r.required("reservoir"), "reservoir"), m.fluid.gas);
    m.schedule = readSchedule(optional(r, root, "schedule"), "schedule");

    const json& wells = r.array("wells");
    if (wells.empty()) throw ModelError("wells", "needs at least one well");
    std::set<std::string> names;
    for (std::size_t i = 0; i < wells.size(); ++i) {
        Well w = readWell(ObjectReader(wells[i], indexed("wells", i)), folder);
        if (!names.insert(w.name).second)
            throw ModelError(indexed("wells", i) + ".name", "another well is already called \"" + w.name + "\"");
        m.wells.push_back(std::move(w));
    }
    m.boundary = readBoundary(ObjectReader(r.required("boundary"), "boundary"));
    m.zones = readList<Zone>(r, "zones", readZone);
    m.barriers = readList<Barrier>(r, "barriers", readBarrier);
    m.segments = readList<ConductiveSegment>(r, "conductiveSegments", readSegment);
    m.mesh = readMesh(optional(r, root, "mesh"), "mesh");
    r.finish();
    alignPeriodEnds(m);
    return m;
}

Model readModelFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ModelError("", "cannot open the model file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return parseModelRelativeTo(text.str(), std::filesystem::path(path).parent_path());
}

namespace {

nlohmann::ordered_json pointJson(const Point& p) { return nlohmann::ordered_json::array({p.x, p.y}); }

nlohmann::ordered_json pointsJson(const std::vector<Point>& points) {
    auto a = nlohmann::ordered_json::array();
    for (const Point& p : points) a.push_back(pointJson(p));
    return a;
}

}  // namespace

nlohmann::ordered_json modelToJson(const Model& m) {
    using oj = nlohmann::ordered_json;
    oj out;
    if (!m.description.empty()) out["description"] = m.description;
    oj res;
    res["initialPressure"] = m.reservoir.initialPressure;
    res["permeability"] = m.reservoir.permeability;
    res["thickness"] = m.reservoir.thickness;
    if (!m.fluid.gas) res["viscosity"] = m.reservoir.viscosity;
    if (!m.fluid.gas) res["volumeFactor"] = m.reservoir.volumeFactor;
    res["porosity"] = m.reservoir.porosity;
    if (!m.fluid.gas) res["totalCompressibility"] = m.reservoir.totalCompressibility;
    res["anisotropyRatio"] = m.reservoir.anisotropyRatio;
    out["reservoir"] = res;
    oj fluid;
    fluid["type"] = m.fluid.gas ? "gas" : "liquid";
    if (m.fluid.gas) {
        fluid["temperature"] = m.fluid.temperatureC;
        oj comp = oj::object();
        for (int i = 0; i < kGasComponentCount; ++i)
            if (m.fluid.composition.molePercent[i] != 0.0) comp[gasComponentName(i)] = m.fluid.composition.molePercent[i];
        fluid["composition"] = comp;
    }
    out["fluid"] = fluid;
    out["schedule"] = {{"stepsPerDecade", m.schedule.stepsPerDecade},
                       {"firstTime", m.schedule.firstTime},
                       {"timeScheme", timeSchemeName(m.schedule.timeScheme)}};
    oj wells = oj::array();
    for (const Well& w : m.wells) {
        oj wj;
        wj["name"] = w.name;
        wj["type"] = wellKindName(w.kind);
        if (w.kind == WellKind::multiFractured) {
            wj["path"] = pointsJson(w.path);
            oj fr = oj::array();
            for (const PathFracture& f : w.fractures) {
                oj fj;
                fj["at"] = f.at;
                fj["halfLength"] = f.halfLength;
                if (f.azimuth) fj["azimuth"] = *f.azimuth;
                fj["conductivity"] = f.conductivity;
                fj["storativity"] = f.storativity;
                fr.push_back(fj);
            }
            wj["fractures"] = fr;
        } else {
            wj["location"] = pointJson(w.location);
            wj["radius"] = w.radius;
            if (w.kind == WellKind::fractured)
                wj["fracture"] = {{"halfLength", w.fracture.halfLength},
                                  {"azimuth", w.fracture.azimuth},
                                  {"conductivity", w.fracture.conductivity},
                                  {"storativity", w.fracture.storativity}};
        }
        wj["skin"] = w.skin;
        wj["storage"] = w.storage;
        oj periods = oj::array();
        for (const FlowPeriod& p : w.flowPeriods) periods.push_back({{"duration", p.duration}, {"rate", p.rate}});
        wj["flowPeriods"] = periods;
        wells.push_back(wj);
    }
    out["wells"] = wells;
    oj b;
    if (m.boundary.shape == Boundary::Shape::circle) {
        b["shape"] = "circle";
        b["centre"] = pointJson(m.boundary.centre);
        b["radius"] = m.boundary.radius;
        b["condition"] = conditionName(m.boundary.conditions.front());
    } else {
        b["shape"] = "polygon";
        b["points"] = pointsJson(m.boundary.points);
        oj c = oj::array();
        for (BoundaryCondition bc : m.boundary.conditions) c.push_back(conditionName(bc));
        b["conditions"] = c;
    }
    out["boundary"] = b;
    oj zones = oj::array();
    for (const Zone& z : m.zones) {
        oj zj;
        if (!z.name.empty()) zj["name"] = z.name;
        zj["polygon"] = pointsJson(z.polygon);
        zj["permeabilityMultiplier"] = z.permeabilityMultiplier;
        zj["storageMultiplier"] = z.storageMultiplier;
        zones.push_back(zj);
    }
    out["zones"] = zones;
    oj barriers = oj::array();
    for (const Barrier& x : m.barriers) {
        oj bj;
        if (!x.name.empty()) bj["name"] = x.name;
        bj["start"] = pointJson(x.start);
        bj["end"] = pointJson(x.end);
        bj["width"] = x.width;
        barriers.push_back(bj);
    }
    out["barriers"] = barriers;
    oj segs = oj::array();
    for (const ConductiveSegment& s : m.segments) {
        oj sj;
        if (!s.name.empty()) sj["name"] = s.name;
        sj["start"] = pointJson(s.start);
        sj["end"] = pointJson(s.end);
        sj["conductivity"] = s.conductivity;
        sj["storativity"] = s.storativity;
        segs.push_back(sj);
    }
    out["conductiveSegments"] = segs;
    out["mesh"] = {{"farSize", m.mesh.farSize},
                   {"wellSize", m.mesh.wellSize},
                   {"fractureSize", m.mesh.fractureSize},
                   {"grading", m.mesh.grading}};
    return out;
}

}  // namespace welltest::app
