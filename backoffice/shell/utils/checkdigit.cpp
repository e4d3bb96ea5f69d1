/*
 * Computes a modulo-10 check digit and reports negative numbers and non-integer texts with the
 * same exception message.
 */
#include "shell/utils/checkdigit.h"

#include <stdexcept>

namespace {

[[noreturn]] void notAnInteger(const QString &text)
{
    throw std::runtime_error(
        QStringLiteral("\"%1\" não é um valor inteiro válido.").arg(text).toStdString());
}

} // namespace

int CalcCheckDigit(qint64 number)
{
    if (number < 0)
        notAnInteger(QString::number(number));
    const QString c = QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'));
    int sum = 0;
    // The first two rounds both read c1. For 124, padded to 0000000124, the last terms are 1, 4
    // and 4, so the sum is 9 and the digit 1.
    for (int i = 0; i <= 10; ++i) {
        int term = (c.at(i == 0 ? 0 : i - 1).unicode() - u'0') * (i % 2 == 0 ? 1 : 2);
        if (term > 9)
            term = term / 10 + term % 10;
        sum += term;
    }
    int r = 10;
    while (r < sum)
        r += 10;
    return r - sum;
}

QString CheckDigitText(const QString &text)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok)
        notAnInteger(text);
    return QString::number(CalcCheckDigit(number));
}
