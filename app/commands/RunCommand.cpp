#include "commands/Commands.h"

namespace welltest::app {
int runCommand(const RunOptions&, const Console& console) { console.error("run: not yet"); return 1; }
int logLogCommand(const LogLogOptions&, const Console& console) { console.error("loglog: not yet"); return 1; }
int gasCommand(const GasOptions&, const Console& console) { console.error("gas: not yet"); return 1; }
}  // namespace welltest::app
