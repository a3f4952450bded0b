/*
 * Turns the JSON text of a well test model into a Model and back, holding lengths, pressures and
 * rates in metric units whatever the document uses. parseModelRelativeTo settles the unit system
 * first and the fluid next, because ranges and required fields further down depend on them. JSON
 * objects are mostly wrapped in an ObjectReader, which checks types and ranges, converts, and
 * refuses fields nobody asked for; failures are thrown as ModelError with the path of the field.
 * modelToJson goes the other way and leaves out what the readers would refuse. modelNumberUnits
 * runs the same parse with a thread-local map switched on.
 */
#include "model/ModelFile.h"


#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "data/RateHistory.h"
#include "model/GasComponentNames.h"
#include "model/InputFile.h"
#include "model/JsonText.h"
#include "model/ModelLimits.h"
#include "model/NearestName.h"
#include "model/TimeNodes.h"

namespace welltest::app {

using nlohmann::json;

// Any value other than bdf2 comes out as "backward-euler". Both words must stay ones that
// parseTimeScheme accepts, because modelToJson writes them and readSchedule reads them back.
const char* timeSchemeName(TimeScheme scheme) {
    return scheme == TimeScheme::bdf2 ? "bdf2" : "backward-euler";
}

const char* timeStepsName(TimeSteps steps) { return steps == TimeSteps::adaptive ? "adaptive" : "schedule"; }

// The match is exact and case-sensitive: "Adaptive" gives nullopt, which readSchedule turns into a
// ModelError naming the field and the accepted words. The other parsers here that return an
// optional follow the same pattern.
std::optional<TimeSteps> parseTimeSteps(const std::string& text) {
    if (text == "adaptive") return TimeSteps::adaptive;
    if (text == "schedule") return TimeSteps::schedule;
    return std::nullopt;
}

std::optional<TimeScheme> parseTimeScheme(const std::string& text) {
    if (text == "bdf2") return TimeScheme::bdf2;
    if (text == "backward-euler") return TimeScheme::backwardEuler;
    return std::nullopt;
}

const char* unitConstantsName(UnitConstants constants) {
    return constants == UnitConstants::exact ? "exact" : "stored";
}

const char* nearWellElementsName(NearWellElements elements) {
    return elements == NearWellElements::logPolar ? "logPolar" : "linear";
}

// readMesh keeps the default of MeshControls when the field is absent, so nullopt here means a
// wrong word, not a missing one.
std::optional<NearWellElements> parseNearWellElements(const std::string& text) {
    if (text == "logPolar") return NearWellElements::logPolar;
    if (text == "linear") return NearWellElements::linear;
    return std::nullopt;
}

std::optional<UnitConstants> parseUnitConstants(const std::string& text) {
    if (text == "exact") return UnitConstants::exact;
    if (text == "stored") return UnitConstants::stored;
    return std::nullopt;
}

// The switch has no default label, so a compiler that warns about unhandled enumerators will point
// here when a kind is added. readWell compares against the same words on its own and has to be
// extended together with this.
const char* wellKindName(WellKind kind) {
    switch (kind) {
        case WellKind::vertical: return "vertical";
        case WellKind::fractured: return "fractured";
        case WellKind::multiFractured: return "multiFractured";
    }
    // Reached only by a value outside the listed enumerators. readWell does not accept "?", so
    // such a model would not read back.
    return "?";
}

// The none case leaves the switch for the final return, which also serves any unlisted value.
// modelToJson asks for the name only when the form is not none, since readWell has no word for it:
// there, no change means no "changingStorage" field.
const char* storageChangeName(StorageChange form) {
    switch (form) {
        case StorageChange::exponential: return "exponential";
        case StorageChange::errorFunction: return "errorFunction";
        case StorageChange::none: break;
    }
    return "none";
}

// Used for writing only. readBarrier holds its own copy of the two words, so a new form has to be
// added in both places.
const char* faultFormName(FaultForm form) { return form == FaultForm::line ? "line" : "strip"; }

// readDoublePorosity compares against the same three words and uses "pseudoSteady" when the field
// is absent, which is also what an unlisted value gives here.
const char* matrixShapeName(MatrixShape shape) {
    switch (shape) {
        case MatrixShape::slabs: return "slabs";
        case MatrixShape::spheres: return "spheres";
        case MatrixShape::pseudoSteady: break;
    }
    return "pseudoSteady";
}

const char* conditionName(BoundaryCondition condition) {
    return condition == BoundaryCondition::constantPressure ? "constantPressure" : "noFlow";
}

namespace {

// The article is part of the text because callers splice it into "must be a number (got a
// string)".
const char* typeName(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        // Takes in the library's signed, unsigned and floating number types, which a message about
        // a wrong type need not tell apart.
        default: return "a number";
    }
}

// A JSON number as the file gave it: whole numbers in full (an unsigned
// 18446744073709551615 is not -1), others in the shortest exact form.
std::string jsonNumberText(const json& v) {
    // The unsigned test has to come first: is_number_integer is true for unsigned values too, so
    // the signed branch would otherwise catch them.
    if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    return numberText(v.get<double>());
}

// Counts from zero, as JSON pointers do, so the second well is "wells[1]". pointerOf relies on
// this bracket form.
std::string indexed(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Where the numbers read are noted with their units, while
// modelNumberUnits reads a document; null otherwise.
thread_local std::map<std::string, NumberUnit>* tNumberUnits = nullptr;

// "wells[1].flowPeriods[0].rate" as the JSON pointer "/wells/1/flowPeriods/0/rate".
std::string pointerOf(const std::string& path) {
    std::string out = "/";
    for (char c : path) {
        // A closing bracket is dropped because the dot or bracket that follows it already gives
        // the separator; turning it into a slash as well would leave an empty step in the pointer.
        if (c == '.' || c == '[') out += '/';
        else if (c != ']') out += c;
    }
    return out;
}

void noteUnit(const std::string& path, NumberUnit unit) {
    // Does nothing in an ordinary parse, where the map pointer is null, nor for a number without a
    // quantity. Assigning through [] lets a field that is read twice simply replace its own entry.
    if (tNumberUnits && unit.quantity != Quantity::none) (*tNumberUnits)[pointerOf(path)] = unit;
}

// One JSON object of the model file, read field by field. Every field read
// is remembered, so that finish() can reject the ones nobody asked for
// (a misspelt field would otherwise be silently ignored). Numbers are
// checked in the file's units and returned in metric ones.
class ObjectReader {
public:
    // Holds a reference to the JSON value, not a copy, so the document has to outlive the reader.
    // parseModelRelativeTo ensures this by keeping root until the Model is complete.
    ObjectReader(const json& value, std::string path, UnitSystem units)
        : value_(value), path_(std::move(path)), units_(units) {
        // Building a reader is itself the type check, so the members below can look fields up
        // without asking again whether the value is an object.
        if (!value_.is_object())
            throw ModelError(path_, std::string("must be an object (got ") + typeName(value_) + ")");
    }

    // The root reader has an empty path, so its fields appear as "wells" and not ".wells". Nested
    // ones join with a dot, as in "wells[0].radius".
    std::string at(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
    const std::string& path() const { return path_; }
    UnitSystem units() const { return units_; }
    // A reader of an object inside this one, in the same units.
    ObjectReader inner(const json& value, std::string path) const { return ObjectReader(value, std::move(path), units_); }

    bool has(const std::string& key) {
        // The name is recorded even when the field is absent. That makes optional fields known to
        // finish(), and also available to it as spelling suggestions.
        known_.insert(key);
        return value_.contains(key);
    }

    // Goes through has() so that the field is recorded; reading value_ directly would make
    // finish() refuse a field that was in fact used.
    const json& required(const std::string& key) {
        if (!has(key)) throw ModelError(at(key), "required field is missing");
        return value_.at(key);
    }

    double number(const std::string& key, const ValueRange& range) {
        // Notes the unit before the value is checked. A range whose unit rangeUnitOf does not
        // recognise leaves no entry, so dimensionless numbers are not listed by modelNumberUnits.
        if (const auto unit = rangeUnitOf(range.unit)) noteUnit(at(key), {unit->quantity, false});
        return checkRangeInUnits(asNumber(required(key), at(key)), range, units_, at(key));
    }
    // The fallback is returned as it is, with neither range check nor conversion, so callers must
    // give it in metric units: the 2.0 that readBarrier passes for a width stays 2.0 in a
    // field-unit file as well.
    double number(const std::string& key, const ValueRange& range, double fallback) {
        return has(key) ? number(key, range) : fallback;
    }
    std::string string(const std::string& key) { return asString(required(key), at(key)); }
    std::string string(const std::string& key, const std::string& fallback) {
        return has(key) ? asString(value_.at(key), at(key)) : fallback;
    }
    // Checks only that the value is an array. Its length and the type of its elements are left to
    // the caller, and the reference returned points into the document.
    const json& array(const std::string& key) {
        const json& v = required(key);
        if (!v.is_array()) throw ModelError(at(key), std::string("must be an array (got ") + typeName(v) + ")");
        return v;
    }
    Point point(const std::string& key) { return asPoint(required(key), at(key), units_); }

    // Rejects every field that was not asked for.
    void finish() const {
        // Has to run after the last read of the object, since a field asked for later would still
        // count as unknown. The first stranger in iteration order is reported, with a suggestion
        // drawn from the names asked for.
        for (auto it = value_.begin(); it != value_.end(); ++it)
            if (!known_.count(it.key()))
                throw ModelError(at(it.key()), "unknown field" + didYouMean(it.key(), known_));
    }

    // Static, because elements of arrays and of the gas composition are checked the same way
    // without a reader of their own. Numbers written as text, such as "12", are refused and not
    // converted.
    static double asNumber(const json& v, const std::string& path) {
        if (!v.is_number()) throw ModelError(path, std::string("must be a number (got ") + typeName(v) + ")");
        return v.get<double>();
    }
    static std::string asString(const json& v, const std::string& path) {
        if (!v.is_string()) throw ModelError(path, std::string("must be a string (got ") + typeName(v) + ")");
        return v.get<std::string>();
    }
    // Both coordinates are converted before the range test, so the limits apply to metric values,
    // while the message gives the range in the file's units and the numbers as the file wrote
    // them.
    static Point asPoint(const json& v, const std::string& path, UnitSystem units) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            throw ModelError(path, "must be a point [x, y] of two numbers");
        // The pointers of the two coordinates end in /0 and /1, matching their places in the JSON
        // array.
        noteUnit(path + "[0]", {Quantity::length, false});
        noteUnit(path + "[1]", {Quantity::length, false});
        const Point p{toMetric(v[0].get<double>(), Quantity::length, units), toMetric(v[1].get<double>(), Quantity::length, units)};
        const ValueRange& c = limits::coordinate;
        // Written as the negation of "inside", so that a NaN, for which each comparison is false,
        // is refused too.
        if (!(p.x >= c.low && p.x <= c.high && p.y >= c.low && p.y <= c.high))
            throw ModelError(path, "coordinates must be " + rangeText(rangeInUnits(c, units)) + " (got [" + jsonNumberText(v[0]) + ", " +
                                       jsonNumberText(v[1]) + "]); give them from a local origin near the wells");
        return p;
    }

private:
    const json& value_;
    std::string path_;
    UnitSystem units_;
    // Belongs to one reader object. A copied reader continues with its own set, so names recorded
    // in the copy are not seen by the finish() of the original.
    std::set<std::string> known_;
};

// The limit itself is allowed: with a most of 50, 50 items pass and 51 are refused.
void checkCount(const std::string& path, std::size_t count, std::size_t most, const char* what) {
    if (count > most)
        throw ModelError(path, "at most " + std::to_string(most) + " " + what + " are allowed (got " +
                                   std::to_string(count) + ")");
}

// A polygon or a path: at least `minimum` points, at most the limit, no
// point repeating the one before it (for a closed polygon, the last
// repeating the first either).
std::vector<Point> readPoints(ObjectReader& r, const std::string& key, std::size_t minimum, bool closed) {
    // Works on the caller's reader by reference, so the field is recorded there and the caller
    // remains responsible for finish().
    const json& list = r.array(key);
    if (list.size() < minimum)
        throw ModelError(r.at(key), "needs at least " + std::to_string(minimum) + " points (got " +
                                        std::to_string(list.size()) + ")");
    // Checked before the points are read, so an oversized list is refused without converting its
    // elements.
    checkCount(r.at(key), list.size(), closed ? limits::maxPolygonPoints : limits::maxPathPoints, "points");
    std::vector<Point> points;
    for (std::size_t i = 0; i < list.size(); ++i)
        points.push_back(ObjectReader::asPoint(list[i], indexed(r.at(key), i), r.units()));
    // A closed polygon starts at 0, where the point before is the last one: with 4 points, (0 + 4
    // - 1) % 4 = 3. A path starts at 1, so its two ends may coincide.
    for (std::size_t i = closed ? 0 : 1; i < points.size(); ++i) {
        const Point& before = points[(i + points.size() - 1) % points.size()];
        // The points are metric by now, so the smallest spacing is the same distance in both unit
        // systems. Points closer than it count as repeated even if their numbers differ.
        if (std::hypot(points[i].x - before.x, points[i].y - before.y) < limits::minVertexSpacing)
            throw ModelError(indexed(r.at(key), i), i == 0 ? "repeats the last point" : "repeats the point before it");
    }
    return points;
}

// Takes a bare value and its path, because a condition may be a field of its own or an element of
// the "conditions" array.
BoundaryCondition readCondition(const json& v, const std::string& path) {
    const std::string s = ObjectReader::asString(v, path);
    if (s == "noFlow") return BoundaryCondition::noFlow;
    if (s == "constantPressure") return BoundaryCondition::constantPressure;
    throw ModelError(path, "must be \"noFlow\" or \"constantPressure\" (got " + shownValue(s) + ")");
}

// Takes the reader by value and calls finish() itself, as the readers of whole objects here do.
// Helpers that take ObjectReader& read only part of an object and leave finish() to their caller.
DoublePorosityRecord readDoublePorosity(ObjectReader r) {
    DoublePorosityRecord d;
    d.omega = r.number("omega", limits::omega);
    d.lambda = r.number("lambda", limits::lambda);
    const std::string shape = r.string("matrixShape", "pseudoSteady");
    if (shape == "pseudoSteady") d.matrixShape = MatrixShape::pseudoSteady;
    else if (shape == "slabs") d.matrixShape = MatrixShape::slabs;
    else if (shape == "spheres") d.matrixShape = MatrixShape::spheres;
    else
        throw ModelError(r.at("matrixShape"),
                         "must be \"pseudoSteady\", \"slabs\" or \"spheres\" (got " + shownValue(shape) + ")");
    r.finish();
    return d;
}

// An absent field gives an empty optional, which is different from a record holding default
// values. Used for the reservoir and for the zones, whose field has the same form.
std::optional<DoublePorosityRecord> optionalDoublePorosity(ObjectReader& r) {
    if (!r.has("doublePorosity")) return std::nullopt;
    return readDoublePorosity(r.inner(r.required("doublePorosity"), r.at("doublePorosity")));
}

// The gas flag selects both the range of the initial pressure and the set of fields, so the fluid
// has to be read before the reservoir.
Reservoir readReservoir(ObjectReader r, bool gas) {
    Reservoir res;
    res.initialPressure = r.number("initialPressure", gas ? limits::gasInitialPressure : limits::initialPressure);
    res.permeability = r.number("permeability", limits::permeability);
    res.thickness = r.number("thickness", limits::thickness);
    res.porosity = r.number("porosity", limits::porosity);
    res.anisotropyRatio = r.number("anisotropyRatio", limits::anisotropyRatio, 1.0);
    res.doublePorosity = optionalDoublePorosity(r);
    if (gas) {
        // The library computes these three from the gas at the initial
        // pressure; a value here would be silently overwritten.
        for (const char* key : {"viscosity", "volumeFactor", "totalCompressibility"})
            if (r.has(key))
                throw ModelError(r.at(key), "not used for a gas: it is computed from the composition at the initial pressure");
    } else {
        // These three are required for a liquid: no fallback is given, so a missing one is an
        // error and not a silent default.
        res.viscosity = r.number("viscosity", limits::viscosity);
        res.volumeFactor = r.number("volumeFactor", limits::volumeFactor);
        res.totalCompressibility = r.number("totalCompressibility", limits::totalCompressibility);
    }
    r.finish();
    return res;
}

Fluid readFluid(const json* value, const std::string& path, UnitSystem units) {
    Fluid fluid;
    // No "fluid" section at all gives the default Fluid, the same result as a section whose type
    // is "liquid" or left out.
    if (!value) return fluid;
    ObjectReader r(*value, path, units);
    const std::string type = r.string("type", "liquid");
    if (type == "liquid") {
        // Finishing here, before the gas fields are asked for, makes a "temperature" or
        // "composition" given with a liquid an unknown field instead of a value without effect.
        r.finish();
        return fluid;
    }
    if (type != "gas") throw ModelError(r.at("type"), "must be \"liquid\" or \"gas\" (got " + shownValue(type) + ")");
    fluid.gas = true;
    fluid.temperatureC = r.number("temperature", limits::temperature);
    // The composition is an object keyed by component names, which parseComposition matches
    // itself; no ObjectReader is put around it.
    fluid.composition = parseComposition(r.required("composition"), r.at("composition"));
    r.finish();
    return fluid;
}

// A whole number within the range, or ModelError at `at`.
int wholeNumber(const json& v, const std::string& at, const ValueRange& range) {
    // Called only for its type check, so that text or null is reported as not a number before the
    // question of whole or not arises.
    ObjectReader::asNumber(v, at);
    // Goes by how the number is stored: 20 passes, while 20.0 is a floating number in the JSON
    // library and is refused although its value is whole.
    if (!v.is_number_integer()) throw ModelError(at, "must be a whole number (got " + jsonNumberText(v) + ")");
    // JSON's non-negative whole numbers are unsigned: both ends are checked
    // for them too (0 passed for a range from 1).
    const bool inside = v.is_number_unsigned()
                            ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(range.high) &&
                                  static_cast<double>(v.get<std::uint64_t>()) >= range.low
                            : v.get<std::int64_t>() >= range.low && v.get<std::int64_t>() <= range.high;
    if (!inside) throw ModelError(at, "must be " + rangeText(range) + " (got " + jsonNumberText(v) + ")");
    // Safe to narrow only after the range test, and only while the ranges passed in stay within
    // int.
    return static_cast<int>(v.get<std::int64_t>());
}

Schedule readSchedule(const json* value, const std::string& path, UnitSystem units) {
    Schedule s;
    // Without a "schedule" section the defaults of the Schedule type stand and both "Given" flags
    // keep their initial values.
    if (!value) return s;
    ObjectReader r(*value, path, units);
    if (r.has("stepsPerDecade")) {
        const std::string at = r.at("stepsPerDecade");
        const json& v = r.required("stepsPerDecade");
        s.stepsPerDecade = wholeNumber(v, at, limits::stepsPerDecade);
        // Records that the number came from the file, which cannot be told from the value itself
        // when it happens to equal the default.
        s.stepsPerDecadeGiven = true;
    }
    // The current value of the struct serves as fallback, so the default is stated in one place,
    // in the Schedule type. stepTolerance below does the same.
    s.firstTime = r.number("firstTime", limits::firstTime, s.firstTime);
    // Has to be read before timeSteps, whose check compares with the scheme chosen here. The order
    // of the fields in the file does not matter, since they are looked up by name.
    if (r.has("timeScheme")) {
        const std::string text = r.string("timeScheme", "");
        const auto scheme = parseTimeScheme(text);
        if (!scheme) throw ModelError(r.at("timeScheme"), "must be \"bdf2\" or \"backward-euler\" (got " + shownValue(text) + ")");
        s.timeScheme = *scheme;
    }
    if (r.has("unitConstants")) {
        const std::string text = r.string("unitConstants", "");
        const auto constants = parseUnitConstants(text);
        if (!constants)
            throw ModelError(r.at("unitConstants"), "must be \"exact\" or \"stored\" (got " + shownValue(text) + ")");
        s.unitConstants = *constants;
    }
    if (r.has("timeSteps")) {
        const std::string text = r.string("timeSteps", "");
        const auto steps = parseTimeSteps(text);
        if (!steps) throw ModelError(r.at("timeSteps"), "must be \"adaptive\" or \"schedule\" (got " + shownValue(text) + ")");
        // Only an explicit "adaptive" can be refused here. When the field is absent, timeSteps
        // keeps its default and timeStepsGiven is left unset.
        if (*steps == TimeSteps::adaptive && s.timeScheme != TimeScheme::bdf2)
            throw ModelError(r.at("timeSteps"), "\"adaptive\" needs timeScheme \"bdf2\" (its estimate is of that "
                                                "scheme's error); give \"schedule\" with \"backward-euler\"");
        s.timeSteps = *steps;
        s.timeStepsGiven = true;
    }
    s.stepTolerance = r.number("stepTolerance", limits::stepTolerance, s.stepTolerance);
    r.finish();
    return s;
}

// "flowPeriods": { "rateFile": "rates.csv", … }: the periods of a measured
// rate history, its path relative to the model file's folder.
std::vector<FlowPeriod> readRateFilePeriods(ObjectReader r, const std::filesystem::path& folder, bool gas) {
    // The only field required in this form; the texts that follow have fallbacks that stand for
    // "not stated" or "detect".
    const std::string file = r.string("rateFile");
    RateImportOptions o;
    o.rateUnit = r.string("rateUnit", "");
    // A file that states its unit keeps it; one that does not is in the
    // model's units.
    if (r.units() == UnitSystem::field) o.unstatedRateUnit = gas ? "Mscf/d" : "bbl/d";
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
    // An empty optional means the file gave no length for the last period, which differs from
    // zero. A given value is held to the range of ordinary durations.
    const std::optional<double> last =
        r.has("lastDuration") ? std::optional<double>(r.number("lastDuration", limits::duration)) : std::nullopt;
    // Field names are checked before the rate file is opened, so a misspelt option is reported as
    // such and not as a problem with the data.
    r.finish();
    // An absolute path is used as it stands; a relative one is joined to the model's folder. With
    // folder "cases" and file "rates.csv" this gives "cases/rates.csv". An empty folder leaves it
    // relative to the working directory.
    const std::filesystem::path path = std::filesystem::path(file).is_absolute() ? std::filesystem::path(file) : folder / file;
    std::vector<FlowPeriod> periods = flowPeriodsFromRateFile(path.string(), o, last, r.at("rateFile"));
    // The measured periods obey the ranges of periods given in the file.
    checkCount(r.at("rateFile"), periods.size(), static_cast<std::size_t>(kMaxFlowPeriodsPerWell), "flow periods");
    for (std::size_t i = 0; i < periods.size(); ++i) {
        // Periods are counted from 1 here because they have no place in the JSON to point at; the
        // first is "(period 1)", whereas a period written in the model is flowPeriods[0].
        const std::string where = r.at("rateFile") + " (period " + std::to_string(i + 1) + ")";
        // Shown in the model's units, whatever the file's were.
        checkRange(periods[i].duration, limits::duration, where + " duration");
        // The rates are held in metric units, while checkRangeInUnits takes a value in the file's
        // units, so the rate is converted back first.
        checkRangeInUnits(fromMetric(periods[i].rate, gas ? Quantity::gasRate : Quantity::liquidRate, r.units()),
                          gas ? limits::gasRate : limits::liquidRate, r.units(), where + " rate");
    }
    return periods;
}

std::vector<FlowPeriod> readFlowPeriods(ObjectReader& r, const std::filesystem::path& folder, bool gas) {
    // The JSON type decides the form: an object names a rate file, an array lists the periods.
    // Anything else, or a missing field, falls through to array(), which reports it.
    if (r.has("flowPeriods") && r.required("flowPeriods").is_object())
        return readRateFilePeriods(r.inner(r.required("flowPeriods"), r.at("flowPeriods")), folder, gas);
    const json& list = r.array("flowPeriods");
    const std::string path = r.at("flowPeriods");
    if (list.empty()) throw ModelError(path, "needs at least one flow period");
    checkCount(path, list.size(), static_cast<std::size_t>(kMaxFlowPeriodsPerWell), "flow periods");
    std::vector<FlowPeriod> periods;
    for (std::size_t i = 0; i < list.size(); ++i) {
        ObjectReader p = r.inner(list[i], indexed(path, i));
        FlowPeriod period;
        period.duration = p.number("duration", limits::duration);
        period.rate = p.number("rate", gas ? limits::gasRate : limits::liquidRate);
        // Each period has a reader of its own, so a stray field is reported with its index, for
        // example under "flowPeriods[2]".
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

// The name becomes part of output file names, hence no separators or spaces. "." and ".." are made
// of allowed characters but denote directories, so they are refused separately.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    // The cast is needed because isalnum is undefined for a negative char, which bytes of
    // non-ASCII text can be.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
    return name != "." && name != "..";
}

FractureWings readWings(ObjectReader r) {
    FractureWings f;
    f.halfLength = r.number("halfLength", limits::halfLength);
    // A missing azimuth becomes 90 here, whereas readPathFracture leaves its own empty when the
    // file gives none.
    f.azimuth = r.number("azimuth", limits::azimuth, 90.0);
    f.conductivity = r.number("conductivity", limits::conductivity);
    f.storativity = r.number("storativity", limits::storativity, 0.0);
    r.finish();
    return f;
}

PathFracture readPathFracture(ObjectReader r) {
    PathFracture f;
    f.at = r.number("at", limits::pathDistance);
    f.halfLength = r.number("halfLength", limits::halfLength);
    // Stays empty when absent, so later code can tell "not given" from any angle. modelToJson
    // writes it only when it is present, which preserves the difference.
    if (r.has("azimuth")) f.azimuth = r.number("azimuth", limits::azimuth);
    f.conductivity = r.number("conductivity", limits::conductivity);
    f.storativity = r.number("storativity", limits::storativity, 0.0);
    r.finish();
    return f;
}

Well readWell(ObjectReader r, const std::filesystem::path& folder, bool gas) {
    Well w;
    w.name = r.string("name");
    // Checked before the rest of the well is read, so a bad name is reported ahead of other
    // errors. Uniqueness needs the other wells and is checked in parseModelRelativeTo.
    if (!validName(w.name))
        throw ModelError(r.at("name"), "must be 1 to 64 letters, digits, '-', '_' or '.' (it names output files; got " +
                                           shownValue(w.name) + ")");
    const std::string type = r.string("type", "vertical");
    if (type == "vertical") w.kind = WellKind::vertical;
    else if (type == "fractured") w.kind = WellKind::fractured;
    else if (type == "multiFractured") w.kind = WellKind::multiFractured;
    else throw ModelError(r.at("type"), "must be \"vertical\", \"fractured\" or \"multiFractured\" (got " + shownValue(type) + ")");

    // Read before changingStorage, whose last check needs to know whether the well has any
    // storage; an absent field counts as 0.
    w.storage = r.number("storage", limits::storage, 0.0);
    if (r.has("changingStorage")) {
        ObjectReader c = r.inner(r.required("changingStorage"), r.at("changingStorage"));
        const std::string form = c.string("form");
        if (form == "exponential") w.changingStorage.form = StorageChange::exponential;
        else if (form == "errorFunction") w.changingStorage.form = StorageChange::errorFunction;
        else throw ModelError(c.at("form"), "must be \"exponential\" or \"errorFunction\" (got " + shownValue(form) + ")");
        w.changingStorage.pressure = c.number("pressure", limits::redistributionPressure);
        w.changingStorage.time = c.number("time", limits::redistributionTime);
        // The section is checked in full first, then whether this well may have one at all, so a
        // malformed section on a gas well reports its own error first.
        c.finish();
        if (gas)
            throw ModelError(r.at("changingStorage"), "not available for a gas well (its wellbore is solved in pseudo-pressure)");
        if (w.storage == 0.0)
            throw ModelError(r.at("changingStorage"), "needs a wellbore storage: give the well's storage (m³/MPa)");
    }
    w.skin = r.number("skin", limits::skin, 0.0);
    // An explicit 0 is accepted for each kind of well. modelToJson depends on that, since it
    // writes "skin" for fractured wells too.
    if (w.kind != WellKind::vertical && w.skin != 0.0)
        throw ModelError(r.at("skin"), std::string("a ") + wellKindName(w.kind) +
                                           " well takes no skin: set 0 (fracture face and choked-fracture skins are not modelled)");
    if (r.has("nonDarcySkin")) {
        // D per unit of the file's rate: D·q is the skin, whatever the units.
        const double perRate = 1.0 / toMetric(1.0, gas ? Quantity::gasRate : Quantity::liquidRate, r.units());
        // The true flag marks a quantity per unit of rate, which converts the opposite way from a
        // rate. The plain numbers noted elsewhere pass false.
        noteUnit(r.at("nonDarcySkin"), {gas ? Quantity::gasRate : Quantity::liquidRate, true});
        // Uses asNumber and not number(), because the conversion is the inverse of a rate's. The
        // range is applied to the metric value.
        w.nonDarcySkin = checkRange(ObjectReader::asNumber(r.required("nonDarcySkin"), r.at("nonDarcySkin")) * perRate,
                                    limits::nonDarcySkin, r.at("nonDarcySkin"));
        if (w.nonDarcySkin != 0.0 && w.kind != WellKind::vertical)
            throw ModelError(r.at("nonDarcySkin"), std::string("a ") + wellKindName(w.kind) +
                                                       " well takes no rate-dependent skin: set 0 (vertical wells only)");
    }
    if (w.kind == WellKind::multiFractured) {
        // Such a well is placed by its path, so "location", "radius" and "fracture" are not asked
        // for and finish() refuses them. The other kinds refuse "path" and "fractures" in the same
        // way.
        w.path = readPoints(r, "path", 2, false);
        const json& list = r.array("fractures");
        if (list.empty()) throw ModelError(r.at("fractures"), "needs at least one fracture");
        checkCount(r.at("fractures"), list.size(), limits::maxFracturesPerWell, "fractures");
        for (std::size_t i = 0; i < list.size(); ++i)
            w.fractures.push_back(readPathFracture(r.inner(list[i], indexed(r.at("fractures"), i))));
    } else {
        w.location = r.point("location");
        w.radius = r.number("radius", limits::wellboreRadius, w.radius);
        if (w.kind == WellKind::fractured) {
            w.fracture = readWings(r.inner(r.required("fracture"), r.at("fracture")));
            // The comparison is strict, and both values are metric by now: with a radius of 0.1 m,
            // a half-length of 0.2 m is refused and 0.21 m passes.
            if (w.fracture.halfLength <= 2.0 * w.radius)
                throw ModelError(r.at("fracture.halfLength"), "must be more than twice the wellbore radius");
        }
    }
    w.flowPeriods = readFlowPeriods(r, folder, gas);
    r.finish();
    return w;
}

Boundary readBoundary(ObjectReader r) {
    Boundary b;
    const std::string shape = r.string("shape");
    if (shape == "circle") {
        b.shape = Boundary::Shape::circle;
        // Without a centre the circle lies around the origin of the model's coordinates.
        b.centre = r.has("centre") ? r.point("centre") : Point{};
        b.radius = r.number("radius", limits::circleRadius);
        // A circle holds exactly one condition; modelToJson takes front() of this list and depends
        // on it not being empty.
        b.conditions = {r.has("condition") ? readCondition(r.required("condition"), r.at("condition"))
                                           : BoundaryCondition::noFlow};
        // Asking for the plural also makes it a known name, which lets this message explain the
        // mistake where finish() would only call the field unknown.
        if (r.has("conditions")) throw ModelError(r.at("conditions"), "a circle takes one \"condition\"");
    } else if (shape == "polygon") {
        b.shape = Boundary::Shape::polygon;
        b.points = readPoints(r, "points", 3, true);
        const bool one = r.has("condition"), each = r.has("conditions");
        if (one && each) throw ModelError(r.at("conditions"), "give either \"condition\" or \"conditions\", not both");
        if (each) {
            const json& list = r.array("conditions");
            // The conditions are matched by index, and a closed polygon has as many edges as
            // points: 4 points need 4 conditions.
            if (list.size() != b.points.size())
                throw ModelError(r.at("conditions"), "needs one condition per edge: " + std::to_string(b.points.size()) +
                                                         " (got " + std::to_string(list.size()) + ")");
            for (std::size_t i = 0; i < list.size(); ++i)
                b.conditions.push_back(readCondition(list[i], indexed(r.at("conditions"), i)));
        } else {
            const BoundaryCondition c =
                one ? readCondition(r.required("condition"), r.at("condition")) : BoundaryCondition::noFlow;
            // A single condition is spread over the edges, so polygons have one entry per point
            // whichever form the file used. modelToJson always writes the list form for a polygon.
            b.conditions.assign(b.points.size(), c);
        }
    } else {
        throw ModelError(r.at("shape"), "must be \"circle\" or \"polygon\" (got " + shownValue(shape) + ")");
    }
    r.finish();
    return b;
}

// A zone without multipliers gets 1.0 for both. The name is optional, and an empty one is left out
// again on writing.
Zone readZone(ObjectReader r) {
    Zone z;
    z.name = r.string("name", "");
    z.polygon = readPoints(r, "polygon", 3, true);
    z.permeabilityMultiplier = r.number("permeabilityMultiplier", limits::multiplier, 1.0);
    z.storageMultiplier = r.number("storageMultiplier", limits::multiplier, 1.0);
    z.doublePorosity = optionalDoublePorosity(r);
    r.finish();
    return z;
}

Barrier readBarrier(ObjectReader r) {
    Barrier b;
    b.name = r.string("name", "");
    b.start = r.point("start");
    b.end = r.point("end");
    // The width is read for both forms, so a line accepts one too, and modelToJson writes it for
    // both.
    b.width = r.number("width", limits::barrierWidth, 2.0);
    const std::string form = r.string("form", "line");
    if (form == "line") b.form = FaultForm::line;
    else if (form == "strip") b.form = FaultForm::strip;
    else
        throw ModelError(r.at("form"), "must be \"line\" (an internal line of zero width) or \"strip\" "
                                       "(a band of the barrier's width) (got " + shownValue(form) + ")");
    // Tested by presence, not by value, so a strip is refused even with a multiplier of 0. For the
    // same reason modelToJson writes the field for lines only.
    if (r.has("permeabilityMultiplier") && b.form == FaultForm::strip)
        throw ModelError(r.at("permeabilityMultiplier"), "applies to a fault line only; a leaky strip is a zone "
                                                         "(give its polygon and permeabilityMultiplier under zones)");
    // A missing multiplier means 0.0. For a strip this call can only return that fallback, since a
    // given value was refused above.
    b.permeabilityMultiplier = r.number("permeabilityMultiplier", limits::faultPermeabilityMultiplier, 0.0);
    r.finish();
    return b;
}

// The conductivity has to be given, while a missing storativity counts as 0.
ConductiveSegment readSegment(ObjectReader r) {
    ConductiveSegment s;
    s.name = r.string("name", "");
    s.start = r.point("start");
    s.end = r.point("end");
    s.conductivity = r.number("conductivity", limits::conductivity);
    s.storativity = r.number("storativity", limits::storativity, 0.0);
    r.finish();
    return s;
}

MeshControls readMesh(const json* value, const std::string& path, UnitSystem units) {
    MeshControls m;
    if (!value) return m;
    ObjectReader r(*value, path, units);
    // 0, as the summary writes a size chosen from the model, means the same.
    const auto size = [&r](const char* key) {
        // The zero is caught before number() applies limits::meshSize. A non-zero size goes
        // through the range check, and an absent field gives 0.0 as well.
        return r.has(key) && r.required(key) == 0 ? 0.0 : r.number(key, limits::meshSize, 0.0);
    };
    m.farSize = size("farSize");
    m.wellSize = size("wellSize");
    m.fractureSize = size("fractureSize");
    m.grading = r.number("grading", limits::grading, m.grading);
    // The count of segments has to be stored as an integer in the file, so it goes through
    // wholeNumber and not number().
    if (r.has("wellSegments")) m.wellSegments = wholeNumber(r.required("wellSegments"), r.at("wellSegments"), limits::wellSegments);
    m.ringRatio = r.number("ringRatio", limits::ringRatio, m.ringRatio);
    if (r.has("nearWellElements")) {
        const std::string text = r.string("nearWellElements", "");
        const auto elements = parseNearWellElements(text);
        if (!elements)
            throw ModelError(r.at("nearWellElements"), "must be \"logPolar\" or \"linear\" (got " + shownValue(text) + ")");
        m.nearWellElements = *elements;
    }
    r.finish();
    return m;
}

// Serves the optional top-level lists; an absent field gives an empty vector, the same as an empty
// array. The function passed in takes its reader by value and has to call finish() on it.
template <class T, class F>
std::vector<T> readList(ObjectReader& r, const std::string& key, std::size_t most, F read) {
    std::vector<T> out;
    if (!r.has(key)) return out;
    const json& list = r.array(key);
    // The key serves as path and as noun, as in "at most 20 zones are allowed". Using it as the
    // path is right only for fields of the root object, whose own path is empty.
    checkCount(key, list.size(), most, key.c_str());
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(read(r.inner(list[i], indexed(key, i))));
    return out;
}

// Looks the key up in root but records it in r, so the two must stand for the same object. The
// pointer is into root and lasts as long as it does; null tells the section readers to return
// their defaults.
const json* optional(ObjectReader& r, const json& root, const std::string& key) {
    return r.has(key) ? &root.at(key) : nullptr;
}

}  // namespace

GasComposition parseComposition(const json& value, const std::string& path) {
    if (!value.is_object())
        throw ModelError(path, std::string("must be an object of component names and mole percents (got ") +
                                   typeName(value) + ")");
    GasComposition c;
    // Indexed by component row and not by the spelling in the file, so two accepted names for one
    // component are caught as a repeat.
    std::vector<bool> seen(kGasComponentCount, false);
    double sum = 0.0;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string field = path.empty() ? it.key() : path + "." + it.key();
        const auto row = gasComponentRow(it.key());
        if (!row) throw ModelError(field, "unknown gas component (known: " + gasComponentNameList() + ")");
        if (seen[*row]) throw ModelError(field, "names " + gasComponentName(*row) + " a second time");
        seen[*row] = true;
        // Each share is held to its own range before it is added, so values outside it cannot
        // cancel out in the sum.
        const double percent = checkRange(ObjectReader::asNumber(it.value(), field), limits::molePercent, field);
        c.molePercent[*row] = percent;
        sum += percent;
    }
    // A tolerance is needed because decimal shares such as 33.3 are rounded in the file and
    // inexact in binary. The shares are stored as given, not scaled to 100.
    if (std::fabs(sum - 100.0) > kCompositionSumTolerance)
        throw ModelError(path, "mole percents must sum to 100 (got " + numberText(sum) + ")");
    return c;
}

// With an empty folder, a relative "rateFile" is taken from the working directory.
Model parseModel(const std::string& jsonText) { return parseModelRelativeTo(jsonText, {}); }

Model parseModelRelativeTo(const std::string& jsonText, const std::filesystem::path& folder) {
    const json root = parseJsonText(jsonText, "the model file");
    Model m;
    // The units are read ahead of the reader because its constructor needs them. A root that is
    // not an object skips this and is refused by that constructor.
    if (root.is_object() && root.contains("units")) {
        const std::string text = ObjectReader::asString(root.at("units"), "units");
        const auto units = unitSystemNamed(text);
        if (!units) throw ModelError("units", "must be \"metric\" or \"field\" (got " + shownValue(text) + ")");
        m.units = *units;
    }
    ObjectReader r(root, "", m.units);
    // Unknown top-level fields first: a misspelt "units" would otherwise
    // show as numbers out of range in the other system.
    // "match" holds the settings of `welltest match`, read by the match itself.
    for (const char* key : {"units", "description", "reservoir", "fluid", "schedule", "wells", "boundary", "zones",
                            "barriers", "conductiveSegments", "mesh", "match"})
        r.has(key);
    // Compares the document with the names listed just above. A new top-level section has to be
    // added to that list, or it is refused here before any code reads it.
    r.finish();
    m.description = r.string("description", "");
    // Read ahead of the reservoir and the wells, which take its gas flag to choose their ranges
    // and fields.
    m.fluid = readFluid(optional(r, root, "fluid"), "fluid", m.units);
    m.reservoir = readReservoir(r.inner(r.required("reservoir"), "reservoir"), m.fluid.gas);
    m.schedule = readSchedule(optional(r, root, "schedule"), "schedule", m.units);

    const json& wells = r.array("wells");
    if (wells.empty()) throw ModelError("wells", "needs at least one well");
    checkCount("wells", wells.size(), limits::maxWells, "wells");
    std::set<std::string> names;
    for (std::size_t i = 0; i < wells.size(); ++i) {
        Well w = readWell(r.inner(wells[i], indexed("wells", i)), folder, m.fluid.gas);
        // The set keeps its own copy of each name, so moving the well into the model afterwards
        // does not disturb later comparisons. The comparison is case-sensitive: "A1" and "a1" are
        // two wells.
        if (!names.insert(w.name).second)
            throw ModelError(indexed("wells", i) + ".name", "another well is already called \"" + w.name + "\"");
        m.wells.push_back(std::move(w));
    }
    m.boundary = readBoundary(r.inner(r.required("boundary"), "boundary"));
    m.zones = readList<Zone>(r, "zones", limits::maxZones, readZone);
    m.barriers = readList<Barrier>(r, "barriers", limits::maxBarriers, readBarrier);
    m.segments = readList<ConductiveSegment>(r, "conductiveSegments", limits::maxSegments, readSegment);
    m.mesh = readMesh(optional(r, root, "mesh"), "mesh", m.units);
    r.finish();
    // This and planSchedule take the whole model, so they come after the last section is filled
    // in. A ModelError from either reaches the caller in place of a Model.
    checkModelLimits(m);
    planSchedule(m);
    return m;
}

std::map<std::string, NumberUnit> modelNumberUnits(const std::string& jsonText) {
    std::map<std::string, NumberUnit> units;
    // Points the thread's map at the local one and puts the earlier pointer back on leaving, also
    // when parseModel throws. Without that, the next parse on this thread would write into a
    // destroyed map.
    struct Noting {
        explicit Noting(std::map<std::string, NumberUnit>* to) : before(tNumberUnits) { tNumberUnits = to; }
        ~Noting() { tNumberUnits = before; }
        std::map<std::string, NumberUnit>* before;
    } noting(&units);
    // Run for its side effect on the map; the Model is discarded. The document has to be valid as
    // a whole, since a ModelError leaves this function without a result.
    parseModel(jsonText);
    return units;
}

// Rate files are looked up beside the model: "cases/a.json" gives the folder "cases". For a bare
// "a.json" the folder is empty, which means the working directory.
Model readModelFile(const std::string& path) {
    return parseModelRelativeTo(readInputFile(path, "model file", kMaxModelFileBytes),
                                std::filesystem::path(path).parent_path());
}

namespace {

nlohmann::ordered_json pointJson(const Point& p, UnitSystem units) {
    return nlohmann::ordered_json::array({fromMetric(p.x, Quantity::length, units), fromMetric(p.y, Quantity::length, units)});
}

nlohmann::ordered_json pointsJson(const std::vector<Point>& points, UnitSystem units) {
    // Starts as an array and not as a default value, so that no points give [] and not null.
    auto a = nlohmann::ordered_json::array();
    for (const Point& p : points) a.push_back(pointJson(p, units));
    return a;
}

}  // namespace

static nlohmann::ordered_json doublePorosityJson(const DoublePorosityRecord& d) {
    nlohmann::ordered_json j;
    j["omega"] = d.omega;
    j["lambda"] = d.lambda;
    j["matrixShape"] = matrixShapeName(d.matrixShape);
    return j;
}

nlohmann::ordered_json modelToJson(const Model& m) {
    using oj = nlohmann::ordered_json;
    // In the model's own units, so that the file reads back as the model.
    const auto in = [&m](double v, Quantity q) { return fromMetric(v, q, m.units); };
    // The lambda has the name of the function it wraps, so the call inside has to be qualified;
    // unqualified, the name would refer to the lambda being declared.
    const auto pointJson = [&m](const Point& p) { return welltest::app::pointJson(p, m.units); };
    const auto pointsJson = [&m](const std::vector<Point>& p) { return welltest::app::pointsJson(p, m.units); };
    const Quantity rate = m.fluid.gas ? Quantity::gasRate : Quantity::liquidRate;
    oj out;
    // Left out for metric models, in which case parsing keeps the default unit system of the Model
    // type.
    if (m.units != UnitSystem::metric) out["units"] = unitSystemName(m.units);
    if (!m.description.empty()) out["description"] = m.description;
    oj res;
    res["initialPressure"] = in(m.reservoir.initialPressure, Quantity::pressure);
    res["permeability"] = m.reservoir.permeability;
    res["thickness"] = in(m.reservoir.thickness, Quantity::length);
    // For a gas, viscosity, volumeFactor and totalCompressibility are left out because
    // readReservoir refuses a file that states them.
    if (!m.fluid.gas) res["viscosity"] = m.reservoir.viscosity;
    if (!m.fluid.gas) res["volumeFactor"] = m.reservoir.volumeFactor;
    res["porosity"] = m.reservoir.porosity;
    if (!m.fluid.gas) res["totalCompressibility"] = in(m.reservoir.totalCompressibility, Quantity::compressibility);
    res["anisotropyRatio"] = m.reservoir.anisotropyRatio;
    if (m.reservoir.doublePorosity) res["doublePorosity"] = doublePorosityJson(*m.reservoir.doublePorosity);
    out["reservoir"] = res;
    oj fluid;
    fluid["type"] = m.fluid.gas ? "gas" : "liquid";
    if (m.fluid.gas) {
        fluid["temperature"] = in(m.fluid.temperatureC, Quantity::temperature);
        oj comp = oj::object();
        // Only components with a share are written. The names come from gasComponentName, and the
        // loop fixes their order whatever order the original file had.
        for (int i = 0; i < kGasComponentCount; ++i)
            if (m.fluid.composition.molePercent[i] != 0.0) comp[gasComponentName(i)] = m.fluid.composition.molePercent[i];
        fluid["composition"] = comp;
    }
    out["fluid"] = fluid;
    // Defaults are written out too, so a file read back has both stepsPerDecadeGiven and
    // timeStepsGiven set, even if the first file stated neither.
    out["schedule"] = {{"stepsPerDecade", m.schedule.stepsPerDecade},
                       {"firstTime", m.schedule.firstTime},
                       {"timeScheme", timeSchemeName(m.schedule.timeScheme)},
                       {"unitConstants", unitConstantsName(m.schedule.unitConstants)},
                       {"timeSteps", timeStepsName(m.schedule.timeSteps)},
                       {"stepTolerance", m.schedule.stepTolerance}};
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
                fj["at"] = in(f.at, Quantity::length);
                fj["halfLength"] = in(f.halfLength, Quantity::length);
                if (f.azimuth) fj["azimuth"] = *f.azimuth;
                fj["conductivity"] = in(f.conductivity, Quantity::conductivity);
                fj["storativity"] = f.storativity;
                fr.push_back(fj);
            }
            wj["fractures"] = fr;
        } else {
            wj["location"] = pointJson(w.location);
            wj["radius"] = in(w.radius, Quantity::length);
            if (w.kind == WellKind::fractured)
                wj["fracture"] = {{"halfLength", in(w.fracture.halfLength, Quantity::length)},
                                  {"azimuth", w.fracture.azimuth},
                                  {"conductivity", in(w.fracture.conductivity, Quantity::conductivity)},
                                  {"storativity", w.fracture.storativity}};
        }
        wj["skin"] = w.skin;
        wj["storage"] = in(w.storage, Quantity::storage);
        if (w.nonDarcySkin != 0.0)
            wj["nonDarcySkin"] = w.nonDarcySkin * toMetric(1.0, rate, m.units);
        if (w.changingStorage.form != StorageChange::none)
            wj["changingStorage"] = {{"form", storageChangeName(w.changingStorage.form)},
                                     {"pressure", in(w.changingStorage.pressure, Quantity::pressure)},
                                     {"time", w.changingStorage.time}};
        oj periods = oj::array();
        // Each period is a braced list of name and value pairs, which the library turns into an
        // object; since periods is already an array, that object is appended as one element.
        for (const FlowPeriod& p : w.flowPeriods) periods.push_back({{"duration", p.duration}, {"rate", in(p.rate, rate)}});
        wj["flowPeriods"] = periods;
        wells.push_back(wj);
    }
    out["wells"] = wells;
    oj b;
    // A circle is written with the single "condition" and a polygon with "conditions", the forms
    // readBoundary expects for each shape.
    if (m.boundary.shape == Boundary::Shape::circle) {
        b["shape"] = "circle";
        b["centre"] = pointJson(m.boundary.centre);
        b["radius"] = in(m.boundary.radius, Quantity::length);
        b["condition"] = conditionName(m.boundary.conditions.front());
    } else {
        b["shape"] = "polygon";
        b["points"] = pointsJson(m.boundary.points);
        oj c = oj::array();
        for (BoundaryCondition bc : m.boundary.conditions) c.push_back(conditionName(bc));
        b["conditions"] = c;
    }
    out["boundary"] = b;
    // An explicit array keeps a model without zones at []. A default value would be written as
    // null, which readList refuses as not an array. The barriers and segments below follow the
    // same rule.
    oj zones = oj::array();
    for (const Zone& z : m.zones) {
        oj zj;
        if (!z.name.empty()) zj["name"] = z.name;
        zj["polygon"] = pointsJson(z.polygon);
        zj["permeabilityMultiplier"] = z.permeabilityMultiplier;
        zj["storageMultiplier"] = z.storageMultiplier;
        // Written only when the zone has a record of its own, so its absence survives being
        // written and read again.
        if (z.doublePorosity) zj["doublePorosity"] = doublePorosityJson(*z.doublePorosity);
        zones.push_back(zj);
    }
    out["zones"] = zones;
    oj barriers = oj::array();
    for (const Barrier& x : m.barriers) {
        oj bj;
        if (!x.name.empty()) bj["name"] = x.name;
        bj["start"] = pointJson(x.start);
        bj["end"] = pointJson(x.end);
        bj["width"] = in(x.width, Quantity::length);
        bj["form"] = faultFormName(x.form);
        if (x.form == FaultForm::line) bj["permeabilityMultiplier"] = x.permeabilityMultiplier;
        barriers.push_back(bj);
    }
    out["barriers"] = barriers;
    oj segs = oj::array();
    for (const ConductiveSegment& s : m.segments) {
        oj sj;
        if (!s.name.empty()) sj["name"] = s.name;
        sj["start"] = pointJson(s.start);
        sj["end"] = pointJson(s.end);
        sj["conductivity"] = in(s.conductivity, Quantity::conductivity);
        sj["storativity"] = s.storativity;
        segs.push_back(sj);
    }
    out["conductiveSegments"] = segs;
    // Sizes of 0 are written as 0, which readMesh accepts even though limits::meshSize is not
    // applied to them.
    out["mesh"] = {{"farSize", in(m.mesh.farSize, Quantity::length)},
                   {"wellSize", in(m.mesh.wellSize, Quantity::length)},
                   {"fractureSize", in(m.mesh.fractureSize, Quantity::length)},
                   {"grading", m.mesh.grading},
                   {"wellSegments", m.mesh.wellSegments},
                   {"ringRatio", m.mesh.ringRatio},
                   {"nearWellElements", nearWellElementsName(m.mesh.nearWellElements)}};
    return out;
}

}  // namespace welltest::app
