#pragma once

#include "core/common/ncurrency.h"

#include <QString>

#include <stdexcept>
#include <string>

// Error of the service: carries the Portuguese message that goes into the log.
class EServico : public std::runtime_error
{
public:
    explicit EServico(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString mensagem() const { return QString::fromUtf8(what()); }
};

// Exact decimal text with "." as separator ("12.5", "-0.0001"), more than four decimals rounded
// half away from zero; throws EServico on bad text or a value out of range.
TCurrency PDecimalTextToCurr(const QString &texto);

// The value rounded (not cut) to `casas` decimal places, as printf's "%*.*f" rounds it.
double PTrunc(double valor, int casas);

// A decimal text of the store database: its first "." becomes the decimal comma, then the text is
// read with "," as the decimal separator (no thousands separator). Throws EServico when the text
// does not convert, e.g. "1.234.50".
TCurrency PConvertStrToCurr(const QString &texto);
