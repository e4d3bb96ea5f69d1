#pragma once

#include "sap_service/uutils.h"

#include <QString>

// Decimal fields of SAP's messages: XML decimal notation, a point as separator whatever the
// process's locale.
namespace RfcDecimal {

// "1234.5", "0", "-0.05": no exponent, no thousands separator, no trailing zeros.
QString toXml(TCurrency value);

// a × b / divisor, rounded half away from zero to `decimals` places (at most 4), computed
// exactly (0.45 at 10 % is 0.05, where binary floating point gives 0.04).
TCurrency mulDiv(TCurrency a, TCurrency b, std::int64_t divisor, int decimals);

} // namespace RfcDecimal
