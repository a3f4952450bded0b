// The program's runs started by these tests go side by side in blocks of
// their own (WELLTEST_PRIVATE_BLOCKS=1, as --private-blocks): under the
// documented names every test's runs would queue on one machine-wide lock,
// past its timeout on a loaded machine. A test of the documented names
// clears the variable for its own child.
#include <cstdlib>

namespace {

const bool privateBlocks = [] {
    setenv("WELLTEST_PRIVATE_BLOCKS", "1", 0);
    return true;
}();

}  // namespace
