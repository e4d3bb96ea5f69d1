#pragma once

#include <QString>

// The modulo-10 check digit of generated keys. The number is written with ten digits (zeros in
// front) c1..c10; the eleven terms c1×1, c1×2, c2×1, c3×2, ..., c10×1 (a term above 9 replaced by
// the sum of its digits) add up to S (a longer number: its first ten digits); the digit is the next
// multiple of 10 from S, minus S: 0..9, and 10 for the number 0. A negative number raises
// std::runtime_error.
int CalcCheckDigit(qint64 number);
// The decimal text of CalcCheckDigit of the text's integer value; a text that is not an integer
// raises std::runtime_error naming it.
QString CheckDigitText(const QString &text);
