/*
 * Pairs each data class with its own name as a string in the class library's register.
 */
#include "AdoClasses.h"

#include "Layout.h"
#include "TADOConnection.h"
#include "TADOQuery.h"
#include "TADOTable.h"

namespace ado {

void registerAdoClasses()
{
    vcl::registerClass<TADOConnection>("TADOConnection");
    vcl::registerClass<TADOQuery>("TADOQuery");
    vcl::registerClass<TADOTable>("TADOTable");
}

}  // namespace ado
