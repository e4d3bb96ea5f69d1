#pragma once

#include "core/common/nprocs.h"

#include <QString>
#include <QStringList>

class TNStringList;

// Business helpers shared by the back-office forms: text fitting for fixed-width files and
// listings, digit and list utilities, rounding, the Brazilian document checks and the goods-code
// filter. Widths and positions count characters; positions are 1-based.

using TArrayFormat = QStringList;

// Replaces, pair by pair in list order and ignoring case, every occurrence of oldTexts[i] by
// newTexts[i]; entries beyond the shorter list are ignored. `text` receives the result, which is
// also returned.
QString MultiReplace(QString &text, const QStringList &oldTexts, const QStringList &newTexts);

// Alignment modes of AlignText and WrapText: 0 left, 1 right, 2 centred, 3 justified; WrapText's
// mode 4 keeps the text's leading blanks and leaves the lines unaligned.
void WrapText(const QString &text, int width, int mode, TArrayFormat &lines);
// One line aligned in `width`; a text of `width` characters or more comes back unchanged.
// Mode 0 trims, mode 1 puts (width - length) blanks before the text, mode 2 half of them (pad:
// modes 0 and 2 fill up to the width with blanks); mode 3 trims and widens the blanks from the
// second position on, cycling, until the width is reached.
void AlignText(const QString &text, int width, int mode, QString &result, bool pad);
// Pads a text shorter than `width` with `pad` (a blank when null): mode 0 on the right, mode 1
// alternately left and right starting on the left, mode 2 on the left.
void PadText(const QString &text, int width, int mode, QString &result, QChar pad = QChar());
// PadText, then a longer result is cut: mode 0 keeps the first `width` characters, mode 2 the
// last ones, mode 1 keeps it whole.
void FitText(const QString &text, int width, int mode, QString &result, QChar pad = QChar());
// As FitText, with `pad` added once per missing character (a longer pad overshoots before the
// cut).
void FitTextStr(const QString &text, int width, int mode, QString &result, const QString &pad);
// "0" characters before the text until it is at least `length` long.
void ZeroPad(const QString &text, int length, QString &result);
void ExtractDigits(const QString &text, QString &result);
// The text without any character that occurs in `chars`.
void RemoveChars(const QString &text, const QString &chars, QString &result);
// Whether `value` equals one of the comma-separated items of `list`.
bool InCommaList(const QString &value, const QString &list);

// `value` rounded (round) or cut (!round) to `decimals` places. Rounding takes the decimal value
// of the stored binary number, ties away from zero; cutting formats with one place more
// (rounded) and drops that place.
double RoundDecimals(int decimals, bool round, double value);

// Personal (CPF, 11 digits) and company (CNPJ, 14 characters) tax numbers: exactly that many
// characters and both check digits right. A CPF is all digits; a CNPJ has twelve digits or
// upper-case letters (issued since July 2026) and two digits.
bool IsValidCPF(const QString &text);
bool IsValidCNPJ(const QString &text);
// A state registration for the state `uf`: "ISENTO" (any case) and a blank registration are
// valid; otherwise the blanks are removed and the state's own routine answers. An unknown state
// is invalid.
bool IsValidIE(const QString &text, const QString &uf);

// The per-state checks of IsValidIE. Each reads the digits of the registration only (any other
// character is ignored) and checks their count, fixed digits, ranges and check digits. BA, PE,
// RN, RO, SP and TO also accept the layouts their tax offices issue today (BA and PE 9 digits
// with two check digits, RN 10, RO 14, TO 9, SP's rural producer "P" and 12 digits).
bool IsValidIE_AC(const QString &text);
bool IsValidIE_AL(const QString &text);
bool IsValidIE_AP(const QString &text);
bool IsValidIE_AM(const QString &text);
bool IsValidIE_BA(const QString &text);
bool IsValidIE_CE(const QString &text);
bool IsValidIE_DF(const QString &text);
bool IsValidIE_ES(const QString &text);
bool IsValidIE_GO(const QString &text);
bool IsValidIE_MA(const QString &text);
bool IsValidIE_MT(const QString &text);
bool IsValidIE_MS(const QString &text);
bool IsValidIE_MG(const QString &text);
bool IsValidIE_PA(const QString &text);
bool IsValidIE_PB(const QString &text);
bool IsValidIE_PR(const QString &text);
bool IsValidIE_PE(const QString &text);
bool IsValidIE_PI(const QString &text);
bool IsValidIE_RJ(const QString &text);
bool IsValidIE_RN(const QString &text);
bool IsValidIE_RS(const QString &text);
bool IsValidIE_RO(const QString &text);
bool IsValidIE_RR(const QString &text);
bool IsValidIE_SC(const QString &text);
bool IsValidIE_SP(const QString &text);
bool IsValidIE_SE(const QString &text);
bool IsValidIE_TO(const QString &text);

// The filter of goods by the list's "primary.secondary" codes, separated by commas:
// "( (F1 = p1) AND (F2 = s1) OR (F1 = p2) AND (F2 = s2)) ". Every code must be an integer
// (digits only, blanks around ignored); any other entry raises std::runtime_error naming it.
QString BuildKeyFilter(const TNStringList &list, const QString &firstField,
                       const QString &secondField);

// The goods code for display: "primary.secondary", or the primary code alone when the unit's
// general parameter TPAR_USA_CODIGO_SEC reads "N". Reads DM_PARAMS.QRY_GERAL_EMPRESA_, opening it
// for the unit; a query that was open for another unit is reopened for that unit afterwards.
QString FormatMercCode(int primary, int secondary, int unit);
