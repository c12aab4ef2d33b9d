// The MCP server as "doduvadiv --mcp" loads it (app/main.cpp).
#include "Launcher.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT int doduvadiv_mcp_main(int, char **) { return doduvadiv::app::Launcher::runMCP(); }
