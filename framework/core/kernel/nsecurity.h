#pragma once

#include <QString>

// String encryption shared by the client and the deploy program: Blowfish in CBC mode under one
// fixed key, a random IV block first, Base64 text. MD5 digests of texts.
namespace NSecurity {
QString EncryptString(const QString &plain);
// Throws std::runtime_error on empty, non-Base64, wrong-length or badly padded input.
QString DecryptString(const QString &cipher);
// DecryptString without raising: false with the message in `error` when it fails.
bool SafeDecryptString(const QString &cipher, QString &error, QString &plain);
// MD5 of the UTF-8 text as 32 upper-case hexadecimal digits.
QString MD5Hex(const QString &text);
} // namespace NSecurity
