// What the program tells its user: results on standard output, notes,
// warnings and errors on standard error; --quiet keeps only errors,
// --verbose adds details.
#pragma once

#include <string>

namespace welltest::app {

enum class Verbosity { quiet, normal, verbose };

class Console {
public:
    explicit Console(Verbosity verbosity = Verbosity::normal) : verbosity_(verbosity) {}
    Verbosity verbosity() const { return verbosity_; }
    bool quiet() const { return verbosity_ == Verbosity::quiet; }
    bool verbose() const { return verbosity_ == Verbosity::verbose; }

    void result(const std::string& text) const;   // stdout, unless quiet
    void note(const std::string& text) const;     // stderr, unless quiet
    void detail(const std::string& text) const;   // stderr, verbose only
    void warning(const std::string& text) const;  // stderr, unless quiet
    void error(const std::string& text) const;    // stderr, always

private:
    Verbosity verbosity_;
};

}  // namespace welltest::app
