/*
 * Converts between Qt values and the Firebird client's descriptors so that store texts travel as
 * their raw WIN1252 bytes. Named SQL becomes positional, text parameters and text columns are
 * wrapped in casts to OCTETS, vincular() fills the parameter descriptors, and valorColuna() turns
 * a fetched column back into a QVariant. The casts are built from an XSQLDA that already describes
 * the statement, and an empty result from either rewriting function means that no cast is needed.
 * TipoParametro serves values written into the SQL itself: the values go through incluir() first,
 * then sql() and literal() use the type reached.
 */
#include "sap_service/octetosfirebird.h"

#include "sap_service/uutils.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace OctetosFirebird {

namespace {

// The character set of the store's texts as sent and received: their bytes as the database holds
// them. Through the attachment's UTF8 the server turns the bytes WIN1252 leaves undefined into
// U+0000.
constexpr short kOctetos = 1;

} // namespace

// Appends one name per mark, in text order, so a name used twice appears twice: "A = :X OR B = :X"
// gives two marks and two entries. vincular() relies on this to pair mark i with nomes[i].
QByteArray comPosicoes(const QString &sql, QStringList *nomes)
{
    return trocarNomes(sql,
                       [nomes](const QString &nome) {
                           nomes->append(nome);
                           return QStringLiteral("?");
                       })
        .toUtf8();
}

// Names match in any case and with or without a leading colon in the list. The last match wins,
// and a name not found gives an invalid QVariant, which vincular() binds as NULL.
QVariant valorDe(const Valores &valores, const QString &nome)
{
    QVariant valor;
    for (const auto &[n, v] : valores) {
        QStringView sem(n);
        if (sem.startsWith(u':'))
            sem = sem.mid(1);
        if (sem.compare(nome, Qt::CaseInsensitive) == 0)
            valor = v;
    }
    return valor;
}

QByteArray textoValor(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits are enough for a double to survive the trip through text
        // unchanged.
        return QByteArray::number(v.toDouble(), 'g', 17);
    default:
        return v.toString().toUtf8();
    }
}

bool ehTexto(const XSQLVAR &v)
{
    // The lowest bit of sqltype only says whether the column is nullable; it is masked off before
    // the type is compared.
    const short tipo = short(v.sqltype & ~1);
    return tipo == SQL_TEXT || tipo == SQL_VARYING;
}

bool emOctetos(const XSQLVAR &v)
{
    // For text, the low byte of sqlsubtype is the character set and the high byte the collation,
    // so only the low byte is compared.
    return ehTexto(v) && (v.sqlsubtype & 0xFF) == kOctetos;
}

// Throws EServico rather than sending a substitute when a character has no WIN1252 byte, so a text
// can't reach the store altered.
QByteArray octetosLoja(const QString &texto)
{
    QByteArray bytes;
    if (!bytesWin1252(texto, &bytes))
        throw EServico(QStringLiteral("Texto sem representação na página de código da loja "
                                      "(WIN1252): ") +
                       texto);
    return bytes;
}

// Expects the SQL with its names still in place, and parametros in the order of those names. A
// CHAR(10) and an INTEGER parameter become "CAST(? AS VARCHAR(10) CHARACTER SET OCTETS)" and "?",
// given a described length of 10 bytes.
QByteArray comParametrosOctetos(const QString &sql, const XSQLDA *parametros)
{
    std::vector<short> tamanhos;
    // Zero marks a parameter that is not text; text gets at least 1, since VARCHAR(0) is not valid
    // SQL.
    for (short i = 0; i < parametros->sqld; ++i)
        tamanhos.push_back(
            ehTexto(parametros->sqlvar[i]) ? qMax<short>(1, parametros->sqlvar[i].sqllen) : 0);
    if (std::all_of(tamanhos.begin(), tamanhos.end(), [](short t) { return t == 0; }))
        return QByteArray();
    std::size_t i = 0;
    return trocarNomes(
               sql,
               [&](const QString &) {
                   // The counter advances once per name replaced, which is what ties each mark to
                   // its descriptor.
                   const short t = tamanhos[i++];
                   return t ? QStringLiteral("CAST(? AS VARCHAR(%1) CHARACTER SET OCTETS)").arg(t)
                            : QStringLiteral("?");
               })
        .toUtf8();
}

// Wraps the selection in a derived table whose columns are renamed C0, C1 and so on, so unnamed or
// repeated column names do no harm. Order is kept but the original names are not: readers must go
// by position or take the names from the first description.
QByteArray selecaoEmOctetos(const QByteArray &texto, const XSQLDA *colunas)
{
    QStringList lidas, internas;
    bool algum = false;
    for (short i = 0; i < colunas->sqld; ++i) {
        const XSQLVAR &v = colunas->sqlvar[i];
        const QString interna = QStringLiteral("C%1").arg(i);
        internas << interna;
        if (ehTexto(v) && !emOctetos(v)) {
            algum = true;
            lidas << QStringLiteral("CAST(X.%1 AS VARCHAR(%2) CHARACTER SET OCTETS) AS %1")
                         .arg(interna)
                         .arg(qMax<short>(1, v.sqllen));
        } else {
            // Numbers, dates and columns already in OCTETS pass through without a cast.
            lidas << QStringLiteral("X.") + interna;
        }
    }
    if (!algum)
        return QByteArray();
    // The three texts are put in by one arg() call; chained calls would also replace a "%1" found
    // inside the selection itself.
    return QStringLiteral("SELECT %1 FROM (%2) X (%3)")
        .arg(lidas.join(QStringLiteral(", ")), QString::fromUtf8(texto),
             internas.join(QStringLiteral(", ")))
        .toUtf8();
}

// The descriptors end up pointing into dados and nulos, so both must stay alive and unresized
// until the statement has run. nomes needs an entry for each parameter.
void vincular(XSQLDA *da, const QStringList &nomes, const Valores &valores,
              std::vector<QByteArray> &dados, std::vector<short> &nulos)
{
    // Sized before the loop, because growing either vector later would move elements whose
    // addresses are already stored.
    dados.assign(std::size_t(da->sqld), QByteArray());
    nulos.assign(std::size_t(da->sqld), 0);
    for (short i = 0; i < da->sqld; ++i) {
        const QVariant valor = valorDe(valores, nomes[i]);
        XSQLVAR &v = da->sqlvar[i];
        // Read before sqltype is overwritten below; afterwards every parameter would look like
        // text.
        const bool octetos = emOctetos(v);
        // The subtype of a number would otherwise be taken as a character set once the parameter
        // is declared text.
        if (!ehTexto(v))
            v.sqlsubtype = 0;
        // Every value is sent as nullable text and the server converts it to the type the
        // statement expects.
        v.sqltype = SQL_TEXT | 1;
        v.sqlscale = 0;
        nulos[std::size_t(i)] = valor.isNull() ? -1 : 0;
        dados[std::size_t(i)] = valor.isNull() ? QByteArray()
                                : octetos      ? octetosLoja(QString::fromUtf8(textoValor(valor)))
                                               : textoValor(valor);
        v.sqllen = short(dados[std::size_t(i)].size());
        v.sqldata = dados[std::size_t(i)].data();
        v.sqlind = &nulos[std::size_t(i)];
    }
}

// The type Qt's driver gives a column (and a NULL of it).
QMetaType::Type tipoColuna(const XSQLVAR &v)
{
    // A negative scale means an integer holding decimals, which is why such columns become Double.
    const bool escala = v.sqlscale < 0;
    switch (v.sqltype & ~1) {
    case SQL_VARYING:
    case SQL_TEXT:
        return QMetaType::QString;
    case SQL_LONG:
    case SQL_SHORT:
        return escala ? QMetaType::Double : QMetaType::Int;
    case SQL_INT64:
        return escala ? QMetaType::Double : QMetaType::LongLong;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QMetaType::Double;
    case SQL_TIMESTAMP:
        return QMetaType::QDateTime;
    case SQL_TYPE_TIME:
        return QMetaType::QTime;
    case SQL_TYPE_DATE:
        return QMetaType::QDate;
    case SQL_BOOLEAN:
        return QMetaType::Bool;
    default:
        return QMetaType::UnknownType;
    }
}

// A column's value as Qt's driver reads it (numerical precision policy "low precision double").
QVariant valorColuna(const XSQLVAR &v)
{
    // The indicator is consulted only for nullable columns. A NULL keeps the column's type, so
    // callers still see, for example, a null QString.
    if ((v.sqltype & 1) && *v.sqlind)
        return QVariant(QMetaType(tipoColuna(v)));
    const char *buf = v.sqldata;
    // With scale -2 the factor is 0.01, so a stored 12345 reads as 123.45.
    const double fator = v.sqlscale < 0 ? std::pow(10.0, v.sqlscale) : 1.0;
    // Day zero of Firebird's date count.
    static const QDate kBase(1858, 11, 17);
    switch (v.sqltype & ~1) {
    case SQL_VARYING: {
        // A VARYING buffer starts with a two-byte length. The values here are copied out with
        // memcpy, as the buffer need not be aligned for their type.
        short tamanho = 0;
        std::memcpy(&tamanho, buf, sizeof tamanho);
        return emOctetos(v) ? textoWin1252(buf + sizeof(short), tamanho)
                            : QString::fromUtf8(buf + sizeof(short), tamanho);
    }
    case SQL_TEXT:
        // CHAR has no length prefix: all sqllen bytes are converted, padding blanks included.
        return emOctetos(v) ? textoWin1252(buf, v.sqllen) : QString::fromUtf8(buf, v.sqllen);
    case SQL_INT64: {
        qint64 n = 0;
        std::memcpy(&n, buf, sizeof n);
        return v.sqlscale < 0 ? QVariant(double(n) * fator) : QVariant(n);
    }
    case SQL_LONG: {
        qint32 n = 0;
        std::memcpy(&n, buf, sizeof n);
        return v.sqlscale < 0 ? QVariant(n * fator) : QVariant(n);
    }
    case SQL_SHORT: {
        short n = 0;
        std::memcpy(&n, buf, sizeof n);
        return v.sqlscale < 0 ? QVariant(long(n) * fator) : QVariant(int(n));
    }
    case SQL_FLOAT: {
        float n = 0;
        std::memcpy(&n, buf, sizeof n);
        return double(n);
    }
    case SQL_DOUBLE: {
        double n = 0;
        std::memcpy(&n, buf, sizeof n);
        return n;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP t;
        std::memcpy(&t, buf, sizeof t);
        // Firebird counts time in ten-thousandths of a second: 432000000 divided by 10 is 43200000
        // ms, which is noon. Anything finer than a millisecond is dropped.
        return QDateTime(kBase.addDays(int(t.timestamp_date)),
                         QTime(0, 0).addMSecs(int(t.timestamp_time / 10)));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, buf, sizeof t);
        return QTime(0, 0).addMSecs(int(t / 10));
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, buf, sizeof d);
        return kBase.addDays(int(d));
    }
    case SQL_BOOLEAN:
        return bool(*buf);
    default:
        return QVariant();
    }
}

// Pads with blanks up to a length in UTF-8 bytes, not characters: "AB" with 5 gets three blanks,
// and an accented letter counts as two. NULL, a length of zero or less, and a value already long
// enough come back unchanged.
QVariant completarChar(const QVariant &valor, short bytes)
{
    if (bytes <= 0 || valor.isNull())
        return valor;
    QString texto = valor.toString();
    const qsizetype faltam = bytes - texto.toUtf8().size();
    return faltam > 0 ? QVariant(texto.append(QString(faltam, u' '))) : valor;
}

// Widens the type held so far to take in one more value. Integers and doubles meet at Duplo; any
// other mix, such as a number with a date, falls back to Texto.
void TipoParametro::incluir(const QVariant &valor)
{
    Classe c;
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        // A dialect 1 database has no BIGINT.
        c = valor.isNull() || (valor.toLongLong() >= INT32_MIN && valor.toLongLong() <= INT32_MAX)
                ? Inteiro
                : Duplo;
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        c = DataHora;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        c = Duplo;
        break;
    default:
        c = Texto;
        tamanho = qMax(tamanho, valor.toString().size());
    }
    if (valor.isNull() && classe != Nenhum)
        return; // a NULL fits any type once one is known
    // The first value sets the class, even a NULL, which then counts by the type its QVariant
    // carries.
    if (classe == Nenhum || classe == c)
        classe = c;
    else if ((classe == Inteiro && c == Duplo) || (classe == Duplo && c == Inteiro))
        classe = Duplo;
    else
        classe = Texto;
    // A value that isn't text is measured by the form textoValor() gives it: a date with time
    // takes 23 characters.
    if (classe == Texto)
        tamanho = qMax(tamanho, QString::fromUtf8(textoValor(valor)).size());
}

QString TipoParametro::sql() const
{
    switch (classe) {
    case Inteiro:
        return QStringLiteral("INTEGER");
    case Duplo:
        return QStringLiteral("DOUBLE PRECISION");
    case DataHora:
        return QStringLiteral("TIMESTAMP"); // dialect 1 has no date without time
    default:
        return QStringLiteral("VARCHAR(%1) CHARACTER SET OCTETS").arg(tamanho);
    }
}

QString TipoParametro::literal(const QVariant &valor) const
{
    if (valor.isNull())
        return QStringLiteral("NULL");
    // An integer inside a Duplo column is written with its own digits, not by way of a double,
    // which could round a large one.
    if (classe == Inteiro || (classe == Duplo && valor.typeId() != QMetaType::Double &&
                              valor.typeId() != QMetaType::Float))
        return QString::number(valor.toLongLong());
    if (classe == Duplo)
        return QString::fromLatin1(textoValor(valor));
    // The store's bytes, as for a statement's parameters.
    const QByteArray bytes = octetosLoja(QString::fromUtf8(textoValor(valor)));
    // Hexadecimal carries the bytes whatever the connection's character set, and a quote in the
    // text needs no doubling: "AB" becomes x'4142'. DataHora values come this way too, as the
    // bytes of their text.
    return bytes.isEmpty() ? QStringLiteral("''")
                           : QStringLiteral("x'%1'").arg(QString::fromLatin1(bytes.toHex()));
}

} // namespace OctetosFirebird
