/*
 * Puts a wrong command line into the program's own words, by two routes. unknownCommand works on
 * the raw arguments and looks only at the first word that is no option, comparing it with the
 * commands the app knows. usageMessage starts from the exception CLI11 threw: its class picks a
 * branch, and regular expressions take the names and numbers out of its text. The patterns
 * therefore depend on CLI11's exact wording. A text that fits none of them is passed on as it
 * came, so a changed wording costs clarity but not the message.
 */
#include "commands/UsageErrors.h"

#include <regex>
#include <vector>

#include "model/NearestName.h"

namespace welltest::app {

namespace {

// The commands a user may call (match-worker is started by a match).
std::vector<std::string> commandNames(const CLI::App& app) {
    // CLI11 hides a command whose group is empty from its help; the filter leaves such commands
    // out here too.
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App* c) { return !c->get_group().empty(); }))
        names.push_back(command->get_name());
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// The command being parsed when the error came, for "welltest run --help".
std::string helpHint(const CLI::App& app) {
    // Called without a filter, get_subcommands gives the commands met while parsing, not all that
    // exist. The loop returns at the first, and with none the general hint is used.
    for (const CLI::App* command : app.get_subcommands())
        return " (welltest " + command->get_name() + " --help lists its arguments)";
    return " (welltest --help lists the commands)";
}

// The count arrives as text cut from CLI11's message, so it is compared as text: "1 value", "2
// values".
std::string plural(const std::string& count, const std::string& word) {
    return count + " " + word + (count == "1" ? "" : "s");
}

}  // namespace

std::string unknownCommand(int argc, const char* const* argv, const CLI::App& app) {
    // Starts at 1 to pass over the program's name. The first word without a leading dash settles
    // the answer, so later words are not looked at.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (!word.empty() && word[0] == '-') {
            // -q, -v, --help, --version: options of the program, before the command.
            continue;
        }
        const std::vector<std::string> names = commandNames(app);
        // An empty filter gives every command, hidden ones included. A hidden command is thus
        // accepted here although it is neither listed nor suggested.
        for (const CLI::App* command : app.get_subcommands({}))
            if (command->check_name(word)) return "";
        const std::string near = nearestName(word, names);
        return "unknown command " + word + (near.empty() ? "" : "; did you mean " + near + "?") +
               "\nthe commands: " + joined(names) + " (welltest COMMAND --help for one of them)";
    }
    return "";
}

std::string usageMessage(const CLI::ParseError& error, const CLI::App& app) {
    // The match results point into this string, so it has to be a named copy that outlives them.
    const std::string what = error.what();
    std::smatch m;
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        // Tested before the general pattern, which would fit as well and give "missing A
        // subcommand".
        if (what == "A subcommand is required")
            return "no command given; the commands: " + joined(commandNames(app)) +
                   " (welltest COMMAND --help for one of them)";
        if (std::regex_match(what, m, std::regex("(.+) is required")))
            return "missing " + m[1].str() + helpHint(app);
    }
    // For example "--port: At Most 1 required but received 2" becomes "--port takes 1 value but
    // was given 2; give it once", with the help hint after it.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        // An option given more often, or with more values, than it takes.
        if (std::regex_match(what, m, std::regex("(.+): At Most ([0-9]+) required but received ([0-9]+)")))
            return m[1].str() + " takes " + plural(m[2].str(), "value") + " but was given " + m[3].str() +
                   "; give it once" + helpHint(app);
        if (std::regex_match(what, m, std::regex("(.+): At least ([0-9]+) required but received ([0-9]+)")))
            return m[1].str() + " needs at least " + plural(m[2].str(), "value") + " but was given " + m[3].str() +
                   helpHint(app);
        if (std::regex_match(what, m, std::regex("Expected (exactly|at least) ([0-9]+) arguments to (.+), got ([0-9]+)")))
            return m[3].str() + " takes " + m[1].str() + " " + plural(m[2].str(), "value") + " but was given " +
                   m[4].str() + helpHint(app);
        if (std::regex_match(what, m, std::regex("(.+) was given a disallowed flag override")))
            return "--" + m[1].str() + " is a switch and takes no value" + helpHint(app);
        if (std::regex_match(what, m, std::regex("(.+): ([0-9]+) required (.+) missing")))
            return m[1].str() + " needs " + m[2].str() + " " + m[3].str() + helpHint(app);
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        // The verb carries the number: "were" gives "unexpected arguments a b", "was" gives
        // "unexpected argument a".
        if (std::regex_match(what, m, std::regex("The following arguments? (were|was) not expected: (.+)")))
            return "unexpected argument" + std::string(m[1].str() == "were" ? "s " : " ") + m[2].str() +
                   helpHint(app);
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error)) {
        if (std::regex_match(what, m, std::regex("Could not convert: (.+) = (.*)")))
            return m[1].str() + ": \"" + m[2].str() + "\" is not a value it takes" + helpHint(app);
        if (std::regex_match(what, m, std::regex("(.+): too many inputs for a flag")))
            return m[1].str() + " is a switch and takes no value" + helpHint(app);
    }
    if (dynamic_cast<const CLI::ValidationError*>(&error)) {
        // CLI11's checks: "--jobs: Value 0 not in range 1 to ...",
        // "model: File does not exist: x.json", "--engine: x not in {...}".
        if (std::regex_match(what, m, std::regex("(.+): File does not exist: (.*)")))
            return m[1].str() + ": no such file " + m[2].str();
        if (std::regex_match(what, m, std::regex("(.+): Value (.+) not in range (.+) to (.+)")))
            return m[1].str() + ": " + m[2].str() + " is out of its range" + helpHint(app);
        // The choices come without spaces after the commas: "--engine: x not in {a,b}" becomes
        // "--engine: x is not one of a, b".
        if (std::regex_match(what, m, std::regex("(.+): (.+) not in \\{(.*)\\}")))
            return m[1].str() + ": " + m[2].str() + " is not one of " + std::regex_replace(m[3].str(), std::regex(","), ", ");
        // Another check's text already names the argument and its trouble, so it goes out without
        // the help hint.
        return what;
    }
    return what + helpHint(app);
}

}  // namespace welltest::app
