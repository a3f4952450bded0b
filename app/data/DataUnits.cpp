/*
 * Turns unit spellings into factors to MPa, m³/d and h, and judges from a column name what
 * quantity the column holds. A text is first folded by normalised and then compared whole with the
 * aliases of a fixed table. The functions ending in InName cut a column name into candidate pieces
 * and offer them in order to that lookup until one is known. Plain psi stays out of the table and
 * is reported through isBarePsi and barePsiInName instead. An unknown text gives an empty
 * optional, and nothing is kept between calls.
 */
#include "data/DataUnits.h"

#include <array>
#include <cctype>
#include <vector>

namespace welltest::app {

namespace {

// Lower case, no spaces, "³" and "^3" as "3", "(a)" as "a".
std::string normalised(std::string_view text) {
    // The superscripts arrive as two UTF-8 bytes, C2 B3 or C2 B2, so both are consumed in one
    // step. Example: "kgf/cm² (g)" becomes "kgf/cm2g", and "MPa(a)" and "MPa a" both become
    // "mpaa". Dots go as well, so "hr." equals "hr".
    std::string s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xB3) {  // ³
            s += '3';
            ++i;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xB2) {  // ²
            s += '2';
            ++i;
        } else if (c == '^' || c == ' ' || c == '\t' || c == '.') {
            continue;
        } else if (c == '(' || c == ')' || c == '[' || c == ']') {
            continue;
        } else {
            s += static_cast<char>(std::tolower(c));
        }
    }
    return s;
}

// One accepted spelling of a unit. The alias must already have the form normalised returns (lower
// case, no spaces, dots, carets or brackets), or no text can ever match it. The name is what is
// reported back, and several aliases may share it.
struct NamedPressure {
    const char* alias;
    const char* name;
    double toMPa;
    PressureReference reference;
};
constexpr double kPsi = kMegapascalsPerPsi;
constexpr double kKgf = 0.0980665;  // MPa per kgf/cm² (the technical atmosphere, at)
constexpr double kAtm = 0.101325;   // MPa per standard atmosphere
// The count must equal the number of rows: a spare slot would hold a null alias, which the lookup
// would compare with a std::string. "psi" and "lbf/in2" have no row on purpose of the lookup's
// rule that they name no unit without an "a" or "g".
constexpr std::array<NamedPressure, 28> kPressureUnits{{
    {"mpa", "MPa", 1.0, PressureReference::unstated},
    {"mpaa", "MPa(a)", 1.0, PressureReference::absolute},
    {"mpag", "MPa(g)", 1.0, PressureReference::gauge},
    {"kpa", "kPa", 1e-3, PressureReference::unstated},
    {"kpaa", "kPa(a)", 1e-3, PressureReference::absolute},
    {"kpag", "kPa(g)", 1e-3, PressureReference::gauge},
    {"bar", "bar", 0.1, PressureReference::unstated},
    {"bara", "bar(a)", 0.1, PressureReference::absolute},
    {"barg", "bar(g)", 0.1, PressureReference::gauge},
    {"psia", "psia", kPsi, PressureReference::absolute},
    {"psig", "psig", kPsi, PressureReference::gauge},
    {"lbf/in2a", "psia", kPsi, PressureReference::absolute},
    {"lbf/in2g", "psig", kPsi, PressureReference::gauge},
    {"kgf/cm2", "kgf/cm2", kKgf, PressureReference::unstated},
    {"kgf/cm2a", "kgf/cm2(a)", kKgf, PressureReference::absolute},
    {"kgf/cm2g", "kgf/cm2(g)", kKgf, PressureReference::gauge},
    {"kg/cm2", "kgf/cm2", kKgf, PressureReference::unstated},
    {"kg/cm2a", "kgf/cm2(a)", kKgf, PressureReference::absolute},
    {"kg/cm2g", "kgf/cm2(g)", kKgf, PressureReference::gauge},
    {"at", "at", kKgf, PressureReference::unstated},
    {"ata", "at(a)", kKgf, PressureReference::absolute},
    {"atg", "at(g)", kKgf, PressureReference::gauge},
    {"atm", "atm", kAtm, PressureReference::unstated},
    {"atma", "atm(a)", kAtm, PressureReference::absolute},
    {"atmg", "atm(g)", kAtm, PressureReference::gauge},
    {"pa", "Pa", 1e-6, PressureReference::unstated},
    {"paa", "Pa(a)", 1e-6, PressureReference::absolute},
    {"pag", "Pa(g)", 1e-6, PressureReference::gauge},
}};

constexpr double kScf = kStandardCubicMetresPerScf;
constexpr double kBarrel = kCubicMetresPerBarrel;

// The alias follows the same rule as in NamedPressure; factor is the m³/d in one unit.
struct NamedRate {
    const char* alias;
    const char* name;
    double factor;
    bool gas;
};
// The scf rows alone are marked as gas; "sm3/d" is plain m3/d here. Example: 1 MMscf/d is 1e6
// times about 0.028753, so about 28 753 m³/d.
constexpr std::array<NamedRate, 18> kRateUnits{{
    {"m3/d", "m3/d", 1.0, false},
    {"m3/day", "m3/d", 1.0, false},
    {"sm3/d", "m3/d", 1.0, false},
    {"sm3/day", "m3/d", 1.0, false},
    {"m3/h", "m3/h", 24.0, false},
    {"bbl/d", "bbl/d", kBarrel, false},
    {"bbl/day", "bbl/d", kBarrel, false},
    {"bpd", "bbl/d", kBarrel, false},
    {"stb/d", "bbl/d", kBarrel, false},
    {"stb/day", "bbl/d", kBarrel, false},
    {"scf/d", "scf/d", kScf, true},
    {"scf/day", "scf/d", kScf, true},
    {"mscf/d", "Mscf/d", 1e3 * kScf, true},
    {"mscf/day", "Mscf/d", 1e3 * kScf, true},
    {"mcf/d", "Mscf/d", 1e3 * kScf, true},
    {"mscfd", "Mscf/d", 1e3 * kScf, true},
    {"mmscf/d", "MMscf/d", 1e6 * kScf, true},
    {"mmscfd", "MMscf/d", 1e6 * kScf, true},
}};

// A reading is multiplied by toHours: 90 min · 1/60 = 1.5 h.
struct NamedTime {
    const char* alias;
    const char* name;
    double toHours;
};
constexpr std::array<NamedTime, 16> kTimeUnits{{
    {"h", "h", 1.0},          {"hr", "h", 1.0},         {"hrs", "h", 1.0},          {"hour", "h", 1.0},
    {"hours", "h", 1.0},      {"min", "min", 1 / 60.0}, {"mins", "min", 1 / 60.0},  {"minute", "min", 1 / 60.0},
    {"minutes", "min", 1 / 60.0}, {"s", "s", 1 / 3600.0}, {"sec", "s", 1 / 3600.0}, {"secs", "s", 1 / 3600.0},
    {"second", "s", 1 / 3600.0}, {"seconds", "s", 1 / 3600.0}, {"d", "d", 24.0},   {"days", "d", 24.0},
}};

// The pieces of a column name that may be a unit: what stands in brackets,
// and the words of the name.
std::vector<std::string> unitCandidates(std::string_view name) {
    // The order decides which unit wins, since callers take the first match. Bracket contents come
    // first: "Pressure (MPa(a))" offers "MPa(a)" before the word "MPa", so the reference is not
    // lost.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char open = name[i];
        if (open != '(' && open != '[' && open != '{') continue;
        const char close = open == '(' ? ')' : open == '[' ? ']' : '}';
        // The bracket's contents, a nested "(a)" included.
        int depth = 0;
        std::size_t j = i;
        for (; j < name.size(); ++j) {
            if (name[j] == open) ++depth;
            else if (name[j] == close && --depth == 0) break;
        }
        // Without a closing bracket j has run to the end of the name, and the rest of the name
        // becomes the candidate.
        out.emplace_back(name.substr(i + 1, j - i - 1));
    }
    std::string word;
    const auto flush = [&] {
        if (!word.empty()) out.push_back(word);
        word.clear();
    };
    // The slash does not separate words, so "q_m3/d" gives "q" and "m3/d".
    for (char c : name) {
        if (c == ' ' || c == '_' || c == ',' || c == ';' || c == ':' || c == '(' || c == ')' || c == '[' ||
            c == ']' || c == '{' || c == '}' || c == '=')
            flush();
        else word += c;
    }
    flush();
    // Two neighbouring words: "MPa g", "bar a".
    const std::size_t words = out.size();
    // The bound is fixed beforehand because the loop appends to the same vector. The pairs find
    // units that no single word names: "P psi a" gives "psia", while "psi" alone is unknown to the
    // lookup.
    for (std::size_t i = 0; i + 1 < words; ++i) out.push_back(out[i] + out[i + 1]);
    return out;
}

// Lower-case words for matching quantities rather than units. Everything but ASCII letters and
// digits separates, the slash and underscore included; bytes from 0x80 up are kept so that UTF-8
// letters do not split a word.
std::vector<std::string> words(std::string_view name) {
    std::vector<std::string> out;
    std::string word;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

std::optional<PressureUnit> pressureUnitNamed(std::string_view text) {
    const std::string s = normalised(text);
    for (const NamedPressure& u : kPressureUnits)
        if (s == u.alias) return PressureUnit{u.name, u.toMPa, u.reference};
    return std::nullopt;
}

// Takes the two spellings that pressureUnitNamed refuses for want of a reference, so a caller can
// tell them from an unknown unit.
bool isBarePsi(std::string_view text) {
    const std::string s = normalised(text);
    return s == "psi" || s == "lbf/in2";
}

std::string pressureUnitList() {
    return "MPa, kPa, Pa, bar, kgf/cm2, at, atm, psia, psig (psi a, psi(g); the metric ones also as MPa(a), bar(g) …)";
}

std::vector<std::string> bracketedUnitsInName(std::string_view name) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char open = name[i];
        if (open != '(' && open != '[' && open != '{') continue;
        const char close = open == '(' ? ')' : open == '[' ? ']' : '}';
        // This takes the first closing bracket, unlike unitCandidates, which counts the nesting.
        // "P (bar(a))" therefore gives "bar(a", which normalised still folds to "bara".
        const std::size_t j = name.find(close, i + 1);
        if (j == std::string_view::npos) break;
        out.emplace_back(name.substr(i + 1, j - i - 1));
        i = j;
    }
    return out;
}

std::optional<RateUnit> rateUnitNamed(std::string_view text) {
    const std::string s = normalised(text);
    for (const NamedRate& u : kRateUnits)
        if (s == u.alias) return RateUnit{u.name, u.factor, u.gas};
    return std::nullopt;
}

std::string rateUnitList() { return "m3/d, m3/h, bbl/d (stb/d), scf/d, Mscf/d, MMscf/d"; }

std::optional<TimeUnit> timeUnitNamed(std::string_view text) {
    const std::string s = normalised(text);
    for (const NamedTime& u : kTimeUnits)
        if (s == u.alias) return TimeUnit{u.name, u.toHours};
    return std::nullopt;
}

std::string timeUnitList() { return "h, min, s, d"; }

std::optional<PressureUnit> pressureUnitInName(std::string_view name) {
    for (const std::string& c : unitCandidates(name))
        if (auto u = pressureUnitNamed(c)) {
            // "at" and "Pa" are words too ("pressure at gauge"): units only in brackets.
            const std::string s = normalised(c);
            // The joined pairs need this check too: a column "P a" yields the candidate "Pa". A
            // refused candidate does not end the search, so a later piece may still name the unit.
            const bool word = s == "at" || s == "ata" || s == "atg" || s == "pa" || s == "paa" || s == "pag";
            if (word) {
                bool bracketed = false;
                for (const std::string& b : bracketedUnitsInName(name)) bracketed = bracketed || normalised(b) == s;
                if (!bracketed) continue;
            }
            return u;
        }
    return std::nullopt;
}

bool barePsiInName(std::string_view name) {
    // A full unit wins over its parts: "P psi a" contains the word "psi" but is psia, so it is not
    // bare.
    if (pressureUnitInName(name)) return false;
    for (const std::string& c : unitCandidates(name))
        if (isBarePsi(c)) return true;
    return false;
}

std::optional<RateUnit> rateUnitInName(std::string_view name) {
    for (const std::string& c : unitCandidates(name))
        if (auto u = rateUnitNamed(c)) return u;
    return std::nullopt;
}

std::optional<TimeUnit> timeUnitInName(std::string_view name) {
    const std::vector<std::string> candidates = unitCandidates(name);
    // "time_h", "Time (min)", "Elapsed [s]"; a lone word "hours" or "days"
    // names a unit too.
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (auto u = timeUnitNamed(candidates[i])) {
            // A name that is one short word is taken as a label, not a unit: "min" gives none,
            // "hours" gives h. "(h)" does count, because the bracket and the word make more than
            // one candidate.
            if (candidates.size() == 1 && candidates[i].size() <= 3) continue;  // a column called "h" or "s"
            return u;
        }
    return std::nullopt;
}

bool namesTemperature(std::string_view name) {
    // The degree sign is looked for in the raw name, since words would leave it attached to its
    // letter, as in "°c".
    if (name.find("°") != std::string_view::npos) return true;
    for (const std::string& w : words(name))
        if (startsWith(w, "temp") || w == "degc" || w == "degf" || w == "degk" || w == "celsius" || w == "fahrenheit")
            return true;
    return false;
}

bool namesPressure(std::string_view name) {
    if (pressureUnitInName(name) || barePsiInName(name)) return true;
    // Short names must be a whole word, so "pump" does not pass for "p"; "pres" is a prefix and
    // covers "Pressure" and "pres.".
    for (const std::string& w : words(name))
        if (startsWith(w, "pres") || w == "p" || w == "bhp" || w == "pwf" || w == "pws" || w == "bhfp" ||
            w == "bhsip" || w == "whp" || w == "thp")
            return true;
    return false;
}

bool namesDuration(std::string_view name) {
    for (const std::string& w : words(name))
        if (startsWith(w, "dur") || w == "dt" || w == "length") return true;
    return false;
}

const char* referenceName(PressureReference reference) {
    switch (reference) {
        case PressureReference::absolute: return "absolute";
        case PressureReference::gauge: return "gauge";
        // Leaves the switch for the return below, which also answers for a value outside the enum.
        case PressureReference::unstated: break;
    }
    return "as measured";
}

}  // namespace welltest::app
