/*
 * Fills one row of a dataset built without a session and checks its fields' editing state and
 * padded text.
 */
#include "core/db/ndataset.h"
#include "core/db/nfieldtext.h"

#include <gtest/gtest.h>

// Report columns: the display width less one column, numbers to the right.
TEST(FieldText, AlignsByTheField)
{
    TNQuery ds;
    ds.AddField(QStringLiteral("NOME"), TNFieldType::String, 8);
    ds.AddField(QStringLiteral("VALOR"), TNFieldType::Float)
        ->SetDisplayFormat(QStringLiteral("#,##0.00"));
    ds.CreateDataSet();
    ds.Append();
    EXPECT_TRUE(IsFieldEditing(*ds.FieldByName(QStringLiteral("NOME"))));
    ds.FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("Ana"));
    ds.FieldByName(QStringLiteral("VALOR"))->SetValue(1234.5);
    ds.Post();
    EXPECT_FALSE(IsFieldEditing(*ds.FieldByName(QStringLiteral("NOME"))));
    // Size 8 less one gives 7 columns: 3 letters and 4 trailing spaces.
    EXPECT_EQ(FieldText(*ds.FieldByName(QStringLiteral("NOME")), true), QStringLiteral("Ana    "));
    EXPECT_EQ(FieldText(*ds.FieldByName(QStringLiteral("VALOR")), true),
              QStringLiteral(" 1.234,50"));
    // With false the display format is not applied: no thousands point or second decimal, but the
    // text still fills 9 columns.
    EXPECT_EQ(FieldText(*ds.FieldByName(QStringLiteral("VALOR")), false),
              QStringLiteral("   1234,5"));
}
