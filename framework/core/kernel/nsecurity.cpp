/*
 * Turns texts into Base64 ciphertext and back, and makes MD5 digests. EncryptString puts an IV
 * block in front of the padded data; DecryptString takes the same steps backwards and raises
 * through fail() at the first check that does not hold, which SafeDecryptString turns into a
 * result and a message. Both directions get their key from makeContext, so texts stored under one
 * key cannot be read after it changes.
 */
#include "core/kernel/nsecurity.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <nettle/blowfish.h>
#include <nettle/cbc.h>

#include <cstring>
#include <stdexcept>

namespace {

// The one key of the client, the deploy program and the shipped password list.
constexpr uint8_t kKey[16] = {0x5a, 0x3e, 0x91, 0x0c, 0x7f, 0x22, 0xd4, 0x68,
                              0xb1, 0x4d, 0xe6, 0x19, 0x83, 0xa7, 0x2f, 0xc5};
constexpr int kBlock = BLOWFISH_BLOCK_SIZE;

blowfish_ctx makeContext()
{
    blowfish_ctx ctx;
    blowfish128_set_key(&ctx, kKey);
    return ctx;
}

[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string("Texto criptografado inválido: ") + what);
}

} // namespace

namespace NSecurity {

QString EncryptString(const QString &plain)
{
    QByteArray data = plain.toUtf8();
    // Five bytes of text get three bytes of value 3, and eight bytes get a further block of eight
    // 8s, so the last byte tells DecryptString how much to cut off.
    const int pad = kBlock - data.size() % kBlock; // 1..8, always present
    data.append(pad, char(pad));

    QByteArray out(kBlock + data.size(), Qt::Uninitialized);
    auto *iv = reinterpret_cast<uint8_t *>(out.data());
    quint32 random[kBlock / 4];
    QRandomGenerator::system()->fillRange(random);
    memcpy(iv, random, kBlock);
    uint8_t chain[kBlock];
    // The CBC call overwrites the chain block as it goes, so it works on a copy and the IV at the
    // front of the output stays as drawn.
    std::copy(iv, iv + kBlock, chain);

    const blowfish_ctx ctx = makeContext();
    cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func *>(&blowfish_encrypt), kBlock, chain,
                data.size(), iv + kBlock, reinterpret_cast<const uint8_t *>(data.constData()));
    return QString::fromLatin1(out.toBase64());
}

QString DecryptString(const QString &cipher)
{
    const QString text = cipher.trimmed();
    if (text.isEmpty())
        fail("vazio");
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        fail("não é Base64");
    const QByteArray &raw = *decoded;
    // Even an empty text encrypts to 16 bytes, the IV and one block of padding. This check also
    // guarantees that there is a last byte to read the padding length from.
    if (raw.size() < 2 * kBlock || raw.size() % kBlock != 0)
        fail("tamanho incorreto");

    uint8_t chain[kBlock];
    std::copy(raw.constData(), raw.constData() + kBlock, chain);
    QByteArray data(raw.size() - kBlock, Qt::Uninitialized);
    const blowfish_ctx ctx = makeContext();
    cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func *>(&blowfish_decrypt), kBlock, chain,
                data.size(), reinterpret_cast<uint8_t *>(data.data()),
                reinterpret_cast<const uint8_t *>(raw.constData() + kBlock));

    const int pad = uchar(data.back());
    if (pad < 1 || pad > kBlock)
        fail("preenchimento incorreto");
    for (int i = data.size() - pad; i < data.size(); ++i)
        if (uchar(data[i]) != pad)
            fail("preenchimento incorreto");
    data.chop(pad);

    // Stateless makes a sequence cut off at the end count as an error too. Data decrypted under
    // another key can pass the padding check by chance and still fail here.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString plain = utf8.decode(data);
    if (utf8.hasError())
        fail("conteúdo incorreto");
    return plain;
}

bool SafeDecryptString(const QString &cipher, QString &error, QString &plain)
{
    error.clear();
    try {
        plain = DecryptString(cipher);
        return true;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        plain.clear();
        return false;
    }
}

QString MD5Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

} // namespace NSecurity
