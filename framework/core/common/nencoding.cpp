/*
 * Converts between UTF-16 text and Windows-1252 bytes: values below 0x80 and from 0xA0 to 0xFF
 * equal their code points and pass straight through, and the rest go through one table used in
 * both directions.
 */
#include "core/common/nencoding.h"

namespace {
// Code points of bytes 0x80..0x9F; 0 where the code page defines none.
const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

QByteArray ToWindows1252(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t u = text[k].unicode();
        // A character outside the BMP is one character of the record: one '?' for its pair.
        if (QChar::isHighSurrogate(u) && k + 1 < text.size() && text[k + 1].isLowSurrogate())
            ++k;
        // U+0080 to U+009F are left out because those bytes stand for other characters; they find
        // no match in the table and become '?'.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        char byte = '?';
        for (int i = 0; i < 32; ++i) {
            if (kHigh[i] == u && u != 0) {
                byte = char(0x80 + i);
                break;
            }
        }
        out.append(byte);
    }
    return out;
}

QString FromWindows1252(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        // A plain char may be signed, which would make the table index negative.
        const auto u = static_cast<unsigned char>(b);
        // An undefined byte such as 0x81 becomes U+FFFD, which converts back as '?', so it does
        // not survive a round trip.
        if (u >= 0x80 && u < 0xA0)
            out.append(kHigh[u - 0x80] ? QChar(kHigh[u - 0x80]) : QChar(0xFFFD));
        else
            out.append(QChar(u));
    }
    return out;
}
