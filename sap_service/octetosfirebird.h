#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ibase.h>

#include <utility>
#include <vector>

// How values cross a store attachment: the store's texts travel as their bytes (character set
// OCTETS), read and written by the service in the store's code page (textoWin1252, bytesWin1252),
// so that no byte is lost to the attachment's UTF8; other values as text the server converts, and
// columns as Qt's Firebird driver gives them. Used by the store's statements and selections
// (transacaofirebird.cpp).
namespace OctetosFirebird {

using Valores = QList<std::pair<QString, QVariant>>;

// The statement text with each `:NAME` placeholder (outside quoted texts) replaced by what
// `troca` gives for its name (upper case).
template <typename Troca> QString trocarNomes(const QString &sql, Troca troca)
{
    QString saida;
    QChar aspa;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!aspa.isNull()) {
            if (c == aspa)
                aspa = QChar();
        } else if (c == u'\'' || c == u'"') {
            aspa = c;
        } else if (c == u':' && i + 1 < sql.size() &&
                   (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            qsizetype fim = i + 1;
            while (fim < sql.size() && (sql[fim].isLetterOrNumber() || sql[fim] == u'_'))
                ++fim;
            saida += troca(sql.mid(i + 1, fim - i - 1).toUpper());
            i = fim - 1;
            continue;
        }
        saida += c;
    }
    return saida;
}

// The statement text with `?` for its `:NAME` placeholders, and the names in order.
QByteArray comPosicoes(const QString &sql, QStringList *nomes);
// The value of parameter `nome` among `valores` (names with or without the colon).
QVariant valorDe(const Valores &valores, const QString &nome);
// A parameter's value as the text the server converts to the parameter's type.
QByteArray textoValor(const QVariant &v);

bool ehTexto(const XSQLVAR &v);
// A text column or parameter in character set OCTETS.
bool emOctetos(const XSQLVAR &v);
// `texto` in the store's code page; throws EServico for a character it has no byte for.
QByteArray octetosLoja(const QString &texto);

// The text `sql` to prepare with each text parameter cast to octets of its described length
// (`parametros` as the server described them); empty when it has no text parameter.
QByteArray comParametrosOctetos(const QString &sql, const XSQLDA *parametros);
// The selection `texto` read inside one that casts each of its text columns (as `colunas`
// describes them) to octets, in the same order and with the same rows; empty when no column is
// a text.
QByteArray selecaoEmOctetos(const QByteArray &texto, const XSQLDA *colunas);

// Sets the parameters of `parametros` (named `nomes`) from `valores`, each as text (the server
// converts it to the parameter's type), texts in octets as the store's bytes; `dados` and
// `nulos` hold them until the statement ran.
void vincular(XSQLDA *parametros, const QStringList &nomes, const Valores &valores,
              std::vector<QByteArray> &dados, std::vector<short> &nulos);

// The type Qt's driver gives a column (and a NULL of it).
QMetaType::Type tipoColuna(const XSQLVAR &v);
// A column's value as Qt's driver reads it (numerical precision policy "low precision double"),
// a text in octets decoded from the store's code page.
QVariant valorColuna(const XSQLVAR &v);
// A CHAR text read through octets, blank-padded to the `bytes` Qt's driver gives it under UTF8.
QVariant completarChar(const QVariant &valor, short bytes);

// The type of a parameter of an EXECUTE BLOCK routine, widened over every value it takes.
struct TipoParametro
{
    enum Classe { Nenhum, Inteiro, Duplo, DataHora, Texto } classe = Nenhum;
    qsizetype tamanho = 1; // characters of a text

    void incluir(const QVariant &valor);
    QString sql() const;
    // `valor` as a literal of this type (a text as the store's bytes).
    QString literal(const QVariant &valor) const;
};

} // namespace OctetosFirebird
