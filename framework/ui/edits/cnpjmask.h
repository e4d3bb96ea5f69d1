#pragma once

#include <QString>

// The edit mask of a CNPJ: twelve letters or digits (letters upper-cased) and two check digits,
// shown "99.999.999/9999-99"; the value keeps no literals.
inline QString CnpjEditMask()
{
    return QStringLiteral(">aa.aaa.aaa/aaaa-99;0; ");
}
