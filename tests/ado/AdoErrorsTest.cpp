/*
 * Checks the wording of dataset and provider errors. A helper raises a dataset error and hands
 * back its text, so dataset messages are compared whole, while provider messages are searched for
 * the phrases and quoted names they must contain.
 */
#include <gtest/gtest.h>

#include "AdoErrors.h"

namespace {

std::string datasetMessage(const QString& name, const QString& message)
{
    try {
        ado::raiseDataset(name, message);
    } catch (const ado::EDatabaseError& e) {
        return e.what();
    }
    // Reached only if raiseDataset returns normally; this text equals none of the expected
    // messages, so a missing exception fails the comparison.
    return "not raised";
}

TEST(AdoErrors, DatasetMessagesStandBehindTheName)
{
    using namespace ado::messages;
    EXPECT_EQ(datasetMessage("ADOQuery1", datasetOpen()), "ADOQuery1: Cannot perform this operation on an open dataset");
    EXPECT_EQ(datasetMessage("ADOQuery2", datasetClosed()),
              "ADOQuery2: Cannot perform this operation on a closed dataset");
    EXPECT_EQ(datasetMessage("ADOQuery1", datasetEmpty()),
              "ADOQuery1: Cannot perform this operation on an empty dataset");
    EXPECT_EQ(datasetMessage("ADOQuery2", fieldNotFound(QString::fromUtf8("备注1"))),
              "ADOQuery2: Field '备注1' not found");
    // With an empty name the colon and space go too, so the message begins with its own text.
    EXPECT_EQ(datasetMessage("", datasetClosed()), "Cannot perform this operation on a closed dataset");
}

TEST(AdoErrors, ProviderMessagesNameWhatIsMissing)
{
    using namespace ado::messages;
    EXPECT_NE(providerNotFound("SQLOLEDB").indexOf("Provider cannot be found"), -1);
    EXPECT_NE(providerNotFound("SQLOLEDB").indexOf("'SQLOLEDB'"), -1);
    EXPECT_NE(tableNotFound("xiaoshou").indexOf("cannot find the input table"), -1);
    EXPECT_NE(tableNotFound("xiaoshou").indexOf("'xiaoshou'"), -1);
}

}  // namespace
