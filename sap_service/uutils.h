#pragma once

#include "core/common/ncurrency.h"

#include <QString>

#include <stdexcept>
#include <string>

// Error of the service: carries the Portuguese message that goes into the log.
class EServico : public std::runtime_error
{
public:
    explicit EServico(const QString &mensagem, const QString &sqlstate = QString())
        : std::runtime_error(mensagem.toStdString()), m_sqlstate(sqlstate)
    {
    }
    QString mensagem() const { return QString::fromUtf8(what()); }
    // The central server's SQLSTATE of the failed statement, when it gave one.
    QString sqlstate() const { return m_sqlstate; }

private:
    QString m_sqlstate;
};

// Whether `erro` is a failure of the central server itself rather than of the row it was
// writing: connection (08), read-only transaction (25006), resources such as a full disk (53),
// operator intervention (57), system errors (58). A row's own errors (22, 23, ...) are not.
bool falhaServidorCentral(const std::exception &erro);

// Exact decimal text with "." as separator ("12.5", "-0.0001"), more than four decimals rounded
// half away from zero; throws EServico on bad text or a value out of range.
TCurrency PDecimalTextToCurr(const QString &texto);

// The value rounded (not cut) to `casas` decimal places, as printf's "%*.*f" rounds it.
double PTrunc(double valor, int casas);

// A decimal text of the store database: its first "." becomes the decimal comma, then the text is
// read with "," as the decimal separator (no thousands separator). Throws EServico when the text
// does not convert, e.g. "1.234.50".
TCurrency PConvertStrToCurr(const QString &texto);

// Texts of the store databases, code page WIN1252, as Windows reads them: the bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) are the characters U+0081 ... U+009D.
QString textoWin1252(const char *bytes, qsizetype tamanho);
// The bytes of `texto` in that code page; false when a character has none.
bool bytesWin1252(const QString &texto, QByteArray *bytes);
// A store text as the log shows it: control characters (a NUL, U+0081 ...) as \xNN.
QString textoLegivel(const QString &texto);
// Throws EServico naming `coluna` when `texto` holds a NUL: no central column can hold one, and
// the client libraries would cut the text there.
void recusarTextoNulo(const QString &texto, const QString &coluna);
