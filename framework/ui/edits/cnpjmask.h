#pragma once

#include <QString>

// The edit mask of a CNPJ: twelve letters or digits (letters upper-cased) and two check digits,
// shown "99.999.999/9999-99"; the value keeps no literals.
inline QString CnpjEditMask()
{
    return QStringLiteral(">aa.aaa.aaa/aaaa-99;0; ");
}

// The edit mask of a CPF, shown "999.999.999-99"; the value keeps no literals.
inline QString CpfEditMask()
{
    return QStringLiteral("999.999.999-99;0; ");
}

// The mask of every tax-number edit: a natural person's CPF, else a CNPJ. Typed or pasted with
// or without its punctuation, the number is taken whole; a length set on the edit does not
// apply to a masked text.
inline QString DocumentEditMask(bool person)
{
    return person ? CpfEditMask() : CnpjEditMask();
}
