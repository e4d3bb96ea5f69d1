/*
 * Checks text encryption by round trip, cipher length and damaged input, and MD5Hex against known
 * digests. A cipher text is Base64 over an 8-byte IV and 8-byte blocks, and the tests cut or alter
 * those raw bytes to build inputs that must be refused. DecryptString refuses by throwing,
 * SafeDecryptString by returning false with an error text.
 */
#include "core/kernel/nsecurity.h"

#include <gtest/gtest.h>

using namespace NSecurity;

TEST(NSecurity, RoundTripsTextsOfEveryLengthAndAccents)
{
    QStringList texts = {QStringLiteral("Ação é até você, não? ÇÃÕ ü €"), QStringLiteral("pdv")};
    // Lengths 0 to 17 cross the block edges at 8 and 16, where a full extra block of padding is
    // due: 7 bytes give 8 + 8 = 16 raw bytes, 8 bytes give 8 + 16 = 24.
    for (int n = 0; n <= 17; ++n)
        texts.append(QString(n, QLatin1Char('x')));
    for (const QString &plain : texts) {
        const QString cipher = EncryptString(plain);
        SCOPED_TRACE(plain.toStdString() + " -> " + cipher.toStdString());
        // IV block first, then whole blocks with at least one byte of padding.
        const int bytes = 8 + (plain.toUtf8().size() / 8 + 1) * 8;
        EXPECT_EQ(cipher.size(), (bytes + 2) / 3 * 4);
        EXPECT_EQ(DecryptString(cipher), plain);
    }
}

TEST(NSecurity, SameTextEncryptsDifferentlyEachTime)
{
    const QString a = EncryptString(QStringLiteral("segredo")),
                  b = EncryptString(QStringLiteral("segredo"));
    EXPECT_NE(a, b);
    EXPECT_EQ(DecryptString(a), DecryptString(b));
}

TEST(NSecurity, MalformedCipherTextsRaise)
{
    const QString good = EncryptString(QStringLiteral("senha123")); // IV + 2 blocks
    QByteArray raw = QByteArray::fromBase64(good.toLatin1());
    // Flipping a bit of the block before the last changes the last padding byte.
    QByteArray tampered = raw;
    // The 24 raw bytes are the IV (0-7) and blocks 8-15 and 16-23, so index 24 - 9 = 15 is the
    // last byte of the first text block.
    tampered[raw.size() - 9] = char(tampered[raw.size() - 9] ^ 0x10);
    const QByteArray lastBlockDropped = raw.left(raw.size() - 8); // ends in "3", not padding

    const struct
    {
        const char *name;
        QString cipher;
    } cases[] = {
        {"empty", QString()},
        {"blank", QStringLiteral("   ")},
        {"not Base64", QStringLiteral("não é base64!!")},
        {"truncated text", good.left(good.size() - 4)},
        {"IV only", QString::fromLatin1(raw.left(8).toBase64())},
        {"not whole blocks", QString::fromLatin1(raw.left(raw.size() - 3).toBase64())},
        {"tampered", QString::fromLatin1(tampered.toBase64())},
        {"last block dropped", QString::fromLatin1(lastBlockDropped.toBase64())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DecryptString(c.cipher), std::runtime_error);
        // Filled beforehand, so the isEmpty check below proves that a failure clears old text.
        QString error, plain = QStringLiteral("stale");
        EXPECT_FALSE(SafeDecryptString(c.cipher, error, plain));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(plain.isEmpty());
    }
    QString error = QStringLiteral("stale"), plain;
    EXPECT_TRUE(SafeDecryptString(good, error, plain));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(plain, QStringLiteral("senha123"));
}

TEST(NSecurity, MD5HexIsUpperCaseDigest)
{
    EXPECT_EQ(MD5Hex(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(MD5Hex(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}
