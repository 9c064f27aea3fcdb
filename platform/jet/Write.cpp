// Writing rows: placeholder until the writer lands.
#include "Engine.h"

namespace jet {

RowId Engine::insert(TableDef&, const std::vector<Value>&) { requireWritable(); throw UnsupportedError("Writing is not supported yet."); }
void Engine::update(TableDef&, RowId, const std::vector<Value>&) { requireWritable(); throw UnsupportedError("Writing is not supported yet."); }
void Engine::remove(TableDef&, RowId) { requireWritable(); throw UnsupportedError("Writing is not supported yet."); }
void Engine::createTable(const TableSpec&) { requireWritable(); throw UnsupportedError("Writing is not supported yet."); }
void Database::create(const std::string&, const std::string&) { throw UnsupportedError("Writing is not supported yet."); }

}  // namespace jet
