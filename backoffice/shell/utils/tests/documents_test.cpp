#include "shell/utils/checkdigit.h"
#include "shell/utils/zemorautils.h"

#include <gtest/gtest.h>

namespace {

const char *const States[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                              "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                              "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

TEST(Documents, CpfAndCnpj)
{
    struct Case
    {
        const char *text;
        bool cpf, cnpj;
    };
    const Case cases[] = {
        {"52998224725", true, false},
        {"52998224724", false, false},
        {"52998224715", false, false}, // first check digit wrong
        {"11111111111", true, false},  // a repeated digit passes where it computes
        {"529.982.247-25", false, false},
        {"5299822472", false, false},
        {"11222333000181", false, true},
        {"11222333000180", false, false},
        {"11222333000191", false, false},
        {"11.222.333/0001-81", false, false},
        {"", false, false},
        // Alphanumeric CNPJ: each character valued at its code minus 48 ("A" 17, "Z" 42).
        {"12ABC34501DE35", false, true},
        {"12ABC34501DF35", false, false}, // a letter changed
        {"12ABC34501DE36", false, false}, // second check digit wrong
        {"ZZZZZZZZZZZZ62", false, true},
        {"A0000000000113", false, true},
        {"12abc34501de35", false, false}, // lower case: the edits upper-case it
        {"12ABC34501D35E", false, false}, // a letter among the check digits
        {"12ABC34501DE3A", false, false},
        {"12ABC-34501DE3", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsValidCPF(QString::fromLatin1(c.text)), c.cpf);
        EXPECT_EQ(IsValidCNPJ(QString::fromLatin1(c.text)), c.cnpj);
    }
}

TEST(Documents, StateRegistrations)
{
    struct Case
    {
        const char *uf, *ie;
        bool valid;
    };
    const Case cases[] = {
        {"AC", "0123456789001", true},
        {"AC", "0123456789002", false},
        {"AC", "012345678900", false}, // twelve digits
        {"DF", "0712345678980", true},
        {"DF", "0712345678970", false},
        {"AM", "123456789", true},
        {"AM", "123456785", false},
        {"AP", "030000012", true}, // p = 5
        {"AP", "030170011", true}, // p = 9
        {"AP", "030190231", true}, // p = 0
        {"AP", "030000020", true}, // remainder 0: f = 0
        {"AP", "030170071", true}, // remainder 0: f = 1
        {"AP", "030170070", false},
        {"AP", "130000012", false}, // does not begin 03
        {"GO", "101031051", true},  // remainder 1 at the bounds of the range
        {"GO", "101199971", true},
        {"GO", "101200030", true}, // beyond it
        {"GO", "10.120.003-0", true},
        {"GO", "101200031", false},
        {"GO", "120000008", false}, // begins 12
        {"GO", "150000006", true},
        {"BA", "61234557", true}, // modulus 11
        {"BA", "91234518", true},
        {"BA", "51234555", true}, // modulus 10
        {"BA", "61234547", false},
        {"BA", "61234558", false},
        {"MG", "1234567890179", true},
        {"MG", "1234567890178", false},
        {"MG", "1234567890900", true},  // first check digit from a sum ending in 0
        {"PE", "18100000000021", true}, // remainder 0 gives 1
        {"PE", "18100000000080", true}, // remainder 1 gives 0
        {"PE", "28100000000021", false},
        {"RO", "123000001", true},
        {"RO", "123000000", false},
        {"RR", "123456786", true},
        {"RR", "123456789", false},
        {"RS", "4671234563", true},
        {"RS", "0011234563", true},
        {"RS", "0001234560", false}, // 000 is outside 1-467
        {"RS", "4681234566", false},
        {"SP", "123456800005", true}, // first remainder 10 gives 0
        {"SP", "123456785004", true},
        {"SP", "123456785005", false},
        {"SP", "123456795004", false},
        {"TO", "12031234568", true},
        {"TO", "12051234568", false}, // 05 is not in the list
        {"TO", "12031234567", false},
        {"RJ", "12345674", true},
        {"RJ", "22345672", false}, // first digit 2
        {"RN", "203123450", true},
        {"RN", "204123453", false}, // third digit 4
        {"ES", "081234562", true},
        {"ES", "011234563", false}, // begins 01
        {"PR", "1234567850", true},
        {"PR", "1234567851", false},
        {"PR", "1234567840", false},
        {"MA", "120000008", true},
        {"MA", "150000006", false},
        {"MS", "280000006", true},
        {"PA", "150000006", true},
        {"PB", "160000009", true},
        {"PB", "150000006", false},
        {"MT", "1234-3", true}, // 00000012343
        {"MT", "-", true},      // eleven zeros
        {"MT", "00000012344", false},
        {"MT", "123456789012", false},
        {"CE", "12345678", false}, // one digit short
        {"al", "12.345.678-9", true},
        {"AM", "12.345.678-9", true},
        {"CE", "12.345.678-9", true},
        {"PI", "12.345.678-9", true},
        {"SC", "12.345.678-9", true},
        {"SE", "12.345.678-9", true},
        {"SE", "12.345.678-8", false},
        {"SP", "1234 5680 0005", true}, // blanks removed
        {"XX", "123456789", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.uf << ' ' << c.ie);
        EXPECT_EQ(IsValidIE(QString::fromLatin1(c.ie), QString::fromLatin1(c.uf)), c.valid);
    }

    for (const char *uf : States) {
        SCOPED_TRACE(uf);
        for (const char *exempt : {"", "  ", "isento", "ISENTO", "Isento"})
            EXPECT_TRUE(IsValidIE(QString::fromLatin1(exempt), QString::fromLatin1(uf)));
    }
    EXPECT_FALSE(IsValidIE(QStringLiteral("1"), QStringLiteral("XX")));
    EXPECT_FALSE(IsValidIE(QStringLiteral("123456789"), QString()));
}

TEST(Documents, StateRegistrationsInTodaysLayouts)
{
    // Each state's published rule, the check digits computed by hand; the mutated registration
    // changes one digit and passes neither the layout above nor the state's older one.
    struct Case
    {
        const char *uf, *valid, *mutated;
    };
    const Case cases[] = {
        // BA, 9 digits: modulus 10 unless d2 is 6, 7 or 9 (then 11); d9 by 8..2 on d1-d7, then
        // d8 by 9..3 on d1-d7 and 2 on d9. 1000003: 8 + 6 = 14 gives d9 = 10 - 4 = 6; then
        // 9 + 9 + 12 = 30 gives 10 - 0 = 10, above 9, so d8 = 0.
        {"BA", "100000306", "100000307"},
        {"BA", "061400029", "061400028"}, // d2 = 6: modulus 11
        {"BA", "1000003-06", "1000003-16"},
        // PE e-Fisco, 9 digits: d8 by 8..2 on d1-d7, d9 by 9..2 on d1-d8, 11 - remainder (0
        // for remainders 0 and 1).
        {"PE", "032141840", "032141841"},
        {"PE", "0321418-40", "0321418-50"},
        // TO, 9 digits: d9 by 9..2 on d1-d8, 11 - remainder (0 for remainders 0 and 1).
        {"TO", "290102278", "290102279"},
        // RO since 2000, 14 digits: d14 by 6 5 4 3 2 9 8 7 6 5 4 3 2 on d1-d13, 11 - remainder,
        // 10 and 11 less 10.
        {"RO", "00000000625213", "00000000625212"},
        {"RO", "0000000062521-3", "0000000062522-3"},
        // RN, 10 digits beginning 20: d10 = (S x 10) mod 11 of 10..2 on d1-d9, 10 giving 0.
        {"RN", "2004004010", "2004004011"},
        {"RN", "20.0.040.040-0", "21.0.040.040-0"},
        // SP rural producer: "P", 8 digits, the check digit (the last digit of the remainder
        // by 11 of 1 3 4 5 6 7 8 10 on them), 3 digits.
        {"SP", "P011004243002", "P011004244002"},
        {"SP", "P-01100424.3/002", "P-01100425.3/002"},
        {"SP", "p011004243002", "X011004243002"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.uf << ' ' << c.valid);
        EXPECT_TRUE(IsValidIE(QString::fromLatin1(c.valid), QString::fromLatin1(c.uf)));
        EXPECT_FALSE(IsValidIE(QString::fromLatin1(c.mutated), QString::fromLatin1(c.uf)));
    }
}

TEST(Documents, StateRegistrationCheckDigitsDecideAlone)
{
    // MG: a wrong twelfth digit fails whatever the thirteenth; RR: only 6 follows 12345678.
    for (int last = 0; last <= 9; ++last) {
        SCOPED_TRACE(last);
        EXPECT_FALSE(IsValidIE_MG(QStringLiteral("123456789018%1").arg(last)));
        EXPECT_EQ(IsValidIE_RR(QStringLiteral("12345678%1").arg(last)), last == 6);
    }
}

TEST(CheckDigit, ComputedAsTheStoredKeysCarryIt)
{
    // Beyond 32 bits: 2147483648 gives the terms 2, 4, 1, 8, 7, 8, 8, 6, 6, 8, 8 (S = 66); an
    // eleven-digit number uses its first ten digits (eleven terms of 9, S = 99).
    const std::pair<qint64, int> cases[] = {
        {0, 10},  {1, 9},          {12345, 9},      {99, 2},          {1000000000, 7},
        {124, 1}, {2147483647, 5}, {2147483648, 4}, {99999999999, 1},
    };
    for (const auto &[number, digit] : cases)
        EXPECT_EQ(CalcCheckDigit(number), digit) << number;

    EXPECT_EQ(CheckDigitText(QStringLiteral("124")), QStringLiteral("1"));
    EXPECT_EQ(CheckDigitText(QStringLiteral("0")), QStringLiteral("10"));
    for (const char *bad : {"12a", "", "1,5", "99999999999999999999"}) {
        try {
            CheckDigitText(QString::fromLatin1(bad));
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("\"%1\" não é um valor inteiro válido.").arg(bad));
        }
    }
}

} // namespace
