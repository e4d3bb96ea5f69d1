#pragma once

#include "shell/modules/tests/shellfixture.h"

#include <QLineEdit>
#include <QString>
#include <QTest>

#include <ostream>

// Internal to each test file, so that another file of the binary may print QString its own way.
static inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Types `text` over the edit's content key by key, letters outside ASCII included.
inline void TypeText(QWidget *edit, const QString &text)
{
    edit->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(edit))
        line->selectAll();
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Insurance sales of the tests: transaction `id` of `type` ('SC', 'GE') in `store` at `when` (an
// SQL timestamp expression), integrated, not cancelled, coupon 500 + id on printer 1, seller 77,
// with the insured customer (id × 10) "JOÃO DA SILVA" and one cash receipt (id × 10).
inline void InsertSale(qlonglong id, const QString &type, int store, const QString &when)
{
    ShellSql(QStringLiteral(
                 "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, "
                 "numero_pdv_uk, numero_impressora, numero_serie_impressora_uk, "
                 "data_hora_transacao_uk, tipo, cancelada, vendedor, segcel_cupom_origem, "
                 "valor_liquido, integrada) VALUES (%1, %2, 500 + %1, 1, 1, 'BE0101', %3, "
                 "'%4', 'N', 77, 9000 + %1, 100, 'S');"
                 "INSERT INTO ttransacao_cliente_segcel (id_pk, transacao_fk_uk, nome, endereco, "
                 "bairro, num_documento, fone_ddd, fone_prefixo, fone_sufixo, tipo_pessoa, "
                 "cidade, uf, numero, sexo, data_nasc, estado_civil, cep) VALUES (%1 * 10, %1, "
                 "'JOÃO DA SILVA', 'RUA DAS FLORES', 'CENTRO', '12345678909', '11', '3333', "
                 "'4444', 'F', 'SAO PAULO', 'SP', '10', 'M', '01/02/1980', 'S', 1310100);"
                 "INSERT INTO ttransacao_recebimentos (id_pk, transacao_fk_uk, "
                 "numero_recebimento_uk, numero_parcela, tipo_recebimento, valor_recebido) "
                 "VALUES (%1 * 10, %1, 1, 1, 1, 100)")
                 .arg(id)
                 .arg(store)
                 .arg(when, type));
}

// Item `id` of sale `sale`: goods 2001.0, premium `value`, device value 1500, ticket sequence
// `seq`, send state `state` (NULL when empty).
inline void InsertItem(qlonglong id, qlonglong sale, int seq, const QString &value,
                       const QString &state = {})
{
    ShellSql(
        QStringLiteral("INSERT INTO ttransacao_item (id_pk, transacao_fk_uk, numero_item_uk, "
                       "codigo_primario_uk, codigo_secundario_uk, ean, valor_total, "
                       "segcel_valor_produto, segcel_nserie, segcel_marca, segcel_sequencial, "
                       "numero_bilhete, garantia_plano, garantia_prazo, garantia_premio_liquido, "
                       "exportacao) VALUES (%1, %2, %1, 2001, 0, 7890000020019, %3, 1500, "
                       "'SN%1', 'MARCA X', %4, 'B%1', 'P1', 12, 11.49, NULLIF('%5', ''))")
            .arg(id)
            .arg(sale)
            .arg(value)
            .arg(seq)
            .arg(state));
}
