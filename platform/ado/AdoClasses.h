#pragma once
// Makes the data classes known to stored layouts: TADOConnection, TADOQuery
// and TADOTable. The program calls it once at start-up, before it reads a
// layout that holds one of them (the class library registers TDataSource).

namespace ado {

void registerAdoClasses();

}  // namespace ado
