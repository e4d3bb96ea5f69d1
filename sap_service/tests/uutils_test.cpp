/*
 * Tables of cases pin down the service's text, money and code page conversions. Money is compared
 * by its scaled integer, ten thousand units to one, so that no floating point tolerance hides a
 * wrong fourth decimal. Bad input must throw EServico, and the code page functions are checked in
 * both directions.
 */
#include "sap_service/uutils.h"

#include <gtest/gtest.h>

// Despite its name it rounds to nearest: truncation would give 10.45 for 10.456, and the negative
// case mirrors the positive one.
TEST(UUtils, PTruncRoundsToTheGivenPlaces)
{
    const struct
    {
        double valor;
        int casas;
        double esperado;
    } casos[] = {
        {10.456, 2, 10.46}, {10.454, 2, 10.45},       {-10.456, 2, -10.46},
        {2.4, 0, 2.0},      {123.45678, 4, 123.4568}, {7.0, 2, 7.0},
    };
    for (const auto &c : casos)
        EXPECT_DOUBLE_EQ(PTrunc(c.valor, c.casas), c.esperado) << c.valor << " " << c.casas;
}

TEST(UUtils, PConvertStrToCurrReadsTheFirstPointAsDecimalComma)
{
    const struct
    {
        const char *texto;
        qint64 raw;
    } casos[] = {
        {"12.50", 125000}, {"12,50", 125000}, {"12", 120000},
        {"-0.0001", -1},   {"0.00005", 1},    {" 3.1 ", 31000},
    };
    for (const auto &c : casos)
        EXPECT_EQ(PConvertStrToCurr(QString::fromLatin1(c.texto)).Scaled(), c.raw) << c.texto;
    // Once the first point is read as the decimal comma, the second one in "1.234.50" makes the
    // text invalid. Empty text throws too, it is not zero.
    for (const char *ruim : {"1.234.50", "", "abc", "1,2,3", "1.2x"})
        EXPECT_THROW(PConvertStrToCurr(QString::fromLatin1(ruim)), EServico) << ruim;
}

TEST(UUtils, DecimalTextKeepsTheServiceMessageForTheLog)
{
    EXPECT_EQ(PDecimalTextToCurr(QStringLiteral("99999.99")).Scaled(), 999999900);
    EXPECT_EQ(PDecimalTextToCurr(QStringLiteral("-0.00005")).Scaled(), -1);
    // Unlike PConvertStrToCurr, this one refuses the comma. The last text is a plain number, but
    // times 10000 it passes the largest 64-bit integer.
    for (const char *ruim : {"12,5", "", "1e3", "922337203685478"}) {
        try {
            PDecimalTextToCurr(QString::fromLatin1(ruim));
            ADD_FAILURE() << ruim;
        } catch (const EServico &e) {
            EXPECT_EQ(e.mensagem(),
                      QStringLiteral("'%1' is not a valid floating point value").arg(ruim));
        }
    }
    // Ten times 1000 units is exactly 10000; the same sum in doubles falls just short of 1.
    TCurrency soma;
    for (int i = 0; i < 10; ++i)
        soma += TCurrency::FromDouble(0.1);
    EXPECT_EQ(soma, TCurrency(1));
    EXPECT_EQ(TCurrency::FromScaled(-12345).ToSqlText(), QStringLiteral("-1.2345"));
}

TEST(UUtils, StoreBytesReadAsWindowsReadsThemAndWriteBackTheSame)
{
    const struct
    {
        unsigned char byte;
        char16_t caractere;
    } casos[] = {{0x00, 0x0000}, {0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081},
                 {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
                 {0x9F, 0x0178}, {0xE7, u'ç'},   {0xFF, u'ÿ'},   {0x8A, 0x0160}};
    for (const auto &c : casos) {
        const char byte = char(c.byte);
        EXPECT_EQ(textoWin1252(&byte, 1), QString(QChar(c.caractere))) << int(c.byte);
        QByteArray bytes;
        ASSERT_TRUE(bytesWin1252(QString(QChar(c.caractere)), &bytes)) << int(c.byte);
        EXPECT_EQ(bytes, QByteArray(1, byte)) << int(c.byte);
    }
    // Characters the code page has no byte for: U+0080 (0x80 is the euro sign), CJK.
    QByteArray bytes;
    // U+009F fails like U+0080, since byte 0x9F already stands for U+0178.
    for (char16_t semByte : {char16_t(0x0080), char16_t(0x009F), char16_t(0x4E2D)})
        EXPECT_FALSE(bytesWin1252(QString(QChar(semByte)), &bytes)) << int(semByte);
}
