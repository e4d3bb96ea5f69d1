/*
 * Conversions between store text, decimal values and code page bytes, plus two checks the service
 * makes on texts and on errors. Both decimal readers end in TCurrency::TryFromSqlText and report
 * bad text through the same textoInvalido. textoWin1252 and bytesWin1252 share the table kWin1252,
 * read by index in one direction and searched in the other, so an edit to it changes both. The
 * functions keep no state between calls.
 */
#include "sap_service/uutils.h"

#include <algorithm>
#include <iterator>

namespace {
// Marked noreturn because the callers go on to return their value after the check, which must not
// be reached with a value that was not read.
[[noreturn]] void textoInvalido(const QString &texto)
{
    throw EServico(QStringLiteral("'%1' is not a valid floating point value").arg(texto));
}
} // namespace

TCurrency PDecimalTextToCurr(const QString &texto)
{
    TCurrency valor;
    if (!TCurrency::TryFromSqlText(texto, &valor))
        textoInvalido(texto);
    return valor;
}

double PTrunc(double valor, int casas)
{
    // The width 15 only pads with leading blanks, which trimmed() removes. Rounding works on the
    // stored binary value: 2.346 to two places gives 2.35, but 1.005, held slightly below that,
    // gives 1.
    return QString::asprintf("%*.*f", 15, casas, valor).trimmed().toDouble();
}

TCurrency PConvertStrToCurr(const QString &texto)
{
    QString t = texto;
    // Only the first point changes: "1234.50" becomes "1234,50" and is read as 1234.50, while
    // "1.234,50" ends with two commas and is refused.
    const qsizetype ponto = t.indexOf(u'.');
    if (ponto >= 0)
        t[ponto] = u',';
    // Read with "," as the decimal separator: one comma at most, then the SQL reading.
    TCurrency valor;
    // The replacement works on a copy, so the error shows the text with its decimal comma.
    if (t.count(u',') > 1 || !TCurrency::TryFromSqlText(QString(t).replace(u',', u'.'), &valor))
        textoInvalido(t);
    return valor;
}

namespace {
// 0x80 to 0x9F of WIN1252; the five bytes it leaves undefined keep their own value.
constexpr char16_t kWin1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QString textoWin1252(const char *bytes, qsizetype tamanho)
{
    QString texto(tamanho, Qt::Uninitialized);
    for (qsizetype i = 0; i < tamanho; ++i) {
        // Through unsigned char, since a signed char would make bytes from 0x80 up negative and
        // miss the table range.
        const auto b = static_cast<unsigned char>(bytes[i]);
        texto[i] = QChar(b >= 0x80 && b < 0xA0 ? kWin1252[b - 0x80] : char16_t(b));
    }
    return texto;
}

bool bytesWin1252(const QString &texto, QByteArray *bytes)
{
    // One byte for each UTF-16 unit. After a false return the array is only partly filled and must
    // not be used.
    bytes->resize(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto[i].unicode();
        char16_t b = c;
        if (c >= 0x80 && c < 0xA0) {
            if (kWin1252[c - 0x80] != c)
                return false; // a C1 control the code page gives another byte
        } else if (c > 0xFF) {
            // The position in the table gives the byte: U+20AC at 0 is 0x80, U+0178 at 31 is 0x9F.
            // Surrogate halves are not in it, so characters beyond U+FFFF are refused.
            const char16_t *achado = std::find(std::begin(kWin1252), std::end(kWin1252), c);
            if (achado == std::end(kWin1252))
                return false;
            b = char16_t(0x80 + (achado - std::begin(kWin1252)));
        }
        (*bytes)[i] = char(b);
    }
    return true;
}

QString textoLegivel(const QString &texto)
{
    QString saida;
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            saida += QStringLiteral("\\x%1").arg(int(u), 2, 16, QChar(u'0'));
        else
            saida += c;
    }
    return saida;
}

void recusarTextoNulo(const QString &texto, const QString &coluna)
{
    if (texto.contains(QChar(0)))
        throw EServico(QStringLiteral("A coluna %1 não aceita o texto lido: ele contém o "
                                      "caractere nulo (U+0000).")
                           .arg(coluna));
}

bool falhaServidorCentral(const std::exception &erro)
{
    const auto *servico = dynamic_cast<const EServico *>(&erro);
    if (!servico)
        return false;
    // An error without a state leaves this empty, which matches none of the codes, so it counts as
    // the row's own.
    const QString estado = servico->sqlstate();
    return estado == u"25006" || estado.startsWith(u"08") || estado.startsWith(u"53") ||
           estado.startsWith(u"57") || estado.startsWith(u"58");
}
