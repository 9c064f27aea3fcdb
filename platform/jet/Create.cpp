// Creating databases and tables: placeholder until it lands.
#include "Engine.h"

namespace jet {

void Engine::createTable(const TableSpec&) { requireWritable(); throw UnsupportedError("Creating tables is not supported yet."); }
void Database::create(const std::string&, const std::string&) { throw UnsupportedError("Creating databases is not supported yet."); }

}  // namespace jet
