// Grids that store each row as it is posted: a row the database refuses for its values (a
// duplicate key, a number beyond its column) is a message, not the unexpected-error box, and the
// row stays as typed, still inserting or editing. (A number beyond its column never gets this far:
// the grid refuses it in its cell.)
#include "core/db/ndataset.h"
#include "stores_pos/man_permissao_operadora.h"
#include "stores_pos/man_rede_cartao.h"
#include "stores_pos/man_rede_unidade.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

namespace {

// Compared with whole window headers, so it has to equal the title of the unexpected-error box
// exactly. If that title changes and this text does not, the check for the box passes without
// testing anything.
const QString SErrorBox = QStringLiteral("CONDIÇÃO INESPERADA");

// Seeds two networks, their unit keys and two permissions before the test, and removes them
// afterwards along with the permission form's log.
class GridRowRefusalTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Clearing first lets the seed go in even when an interrupted run left its rows behind.
        // Network 0992 gets units 2 and 3, so moving one onto the other collides; unit 1 gets
        // @TROCOPREMIADO with means A for the second case to repeat.
        ShellSql(
            clear() +
            QStringLiteral("INSERT INTO ttes_rede_cartao (ttes_rede_cartao_pk, ttes_nome) VALUES "
                           "('0991', 'REDE A'), ('0992', 'REDE B');"
                           "INSERT INTO tlnk_rede_unidade VALUES ('0991', 1, 'KEY1'), ('0992', 2, "
                           "'OUTRA'), ('0992', 3, 'TERCEIRA');"
                           "INSERT INTO tcxa_operadora_meio_pgto VALUES "
                           "(1, '@TROCOPREMIADO', 'A', 100, 'S', NULL), (2, '@DOTZ', 'E', 10, 'S', "
                           "NULL)"));
        removeLog();
    }
    void TearDown() override
    {
        // The base fixture is torn down last, so that this SQL still runs within it.
        ShellSql(clear());
        removeLog();
        StoresPosFixture::TearDown();
    }
    static QString clear()
    {
        // The unit keys go before the networks they refer to. Two of the tables are emptied
        // completely, and only ttes_rede_cartao is limited to the seeded codes.
        return QStringLiteral(
            "DELETE FROM tlnk_rede_unidade;"
            "DELETE FROM ttes_rede_cartao WHERE ttes_rede_cartao_pk IN ('0991', '0992');"
            "DELETE FROM tcxa_operadora_meio_pgto;");
    }
    static void removeLog()
    {
        const QString name = TManPermissaoOperadora::LogFileName();
        // Whichever stands at that path is removed, a folder by this call or a file by the next
        // one.
        QDir(name).removeRecursively();
        QFile::remove(name);
    }
    // The headers of the windows shown from `from` on.
    QStringList headersFrom(qsizetype from) const
    {
        QStringList headers;
        for (qsizetype i = from; i < presenter->records().size(); ++i)
            headers << presenter->records()[i].header;
        return headers;
    }
    // Types one value per cell, starting at the current cell, with a Tab between cells but none
    // before the first. Return then posts the row, so four values make three Tabs and one Return.
    // The grid needs the focus and the right current cell beforehand.
    static void typeCells(TNDBGrid *grid, const QStringList &values)
    {
        for (int i = 0; i < values.size(); ++i) {
            if (i)
                QTest::keyClick(grid, Qt::Key_Tab);
            QTest::keyClicks(grid, values.at(i));
        }
        QTest::keyClick(grid, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
};

// What a case leaves: the row's state and typed values, and the messages shown meanwhile.
struct Outcome
{
    // The defaults match no expected result, so a case that never reaches its form fails the
    // comparisons.
    TNDataSetState state = TNDataSetState::Inactive;
    QString typed;
    QStringList texts, headers;
};

} // namespace

TEST_F(GridRowRefusalTest, RefusedRowsAreAMessageAndStayAsTyped)
{
    const QString rede = QStringLiteral(
        "SELECT string_agg(tlnk_rede_cartao_fk_pk || ':' || tlnk_unidade_fk_pk || ':' || "
        "tlnk_chave_requisicao, ',' ORDER BY 1, 2) FROM tlnk_rede_unidade");
    // Joining with || gives null if one part is null, and string_agg skips nulls, so only columns
    // that the seed fills are listed.
    const QString permissoes = QStringLiteral(
        "SELECT string_agg(tcxa_unidade_fk_pk || ':' || tcxa_operadora_fk || ':' || "
        "tcxa_meio_pagamento || ':' || tcxa_valor_limite, ',' ORDER BY 1, 2, 3) FROM "
        "tcxa_operadora_meio_pgto");
    // These are the seeded rows as text, the state the tables must still have after each refusal.
    // The limits read back with two decimals: 100 becomes 100.00.
    const QString redeStored = QStringLiteral("0991:1:KEY1,0992:2:OUTRA,0992:3:TERCEIRA");
    const QString permissoesStored = QStringLiteral("1:@TROCOPREMIADO:A:100.00,2:@DOTZ:E:10.00");

    // The network-key grid, opened from the networks form; `act` types into it.
    const auto onKeys = [&](const std::function<void(TManRedeUnidade &, Outcome &)> &act) {
        Outcome o;
        auto networks = openRegistered<TManRedeCartao>(QStringLiteral("TManRedeCartao"));
        // EXPECT with a separate return, because ASSERT returns no value and cannot be used in a
        // lambda that returns an Outcome.
        EXPECT_NE(networks, nullptr);
        if (!networks)
            return o;
        // The handler is queued before the click below, since it has to be waiting when the key
        // window appears. It fills `o` by reference, and `o` is returned after the click.
        presenter->push([&](QWidget &w) {
            showActive(w);
            auto &d = static_cast<TManRedeUnidade &>(w);
            // Marks where this case's messages begin; windows recorded earlier are cut off by it.
            const qsizetype shown = presenter->records().size();
            act(d, o);
            o.state = d.QRY_CHAVES->State();
            o.typed =
                d.QRY_CHAVES->FieldByName(QStringLiteral("TLNK_UNIDADE_FK_PK"))->AsString() +
                QLatin1Char(':') +
                d.QRY_CHAVES->FieldByName(QStringLiteral("TLNK_CHAVE_REQUISICAO"))->AsString();
            o.texts = texts().mid(shown);
            o.headers = headersFrom(shown);
            // Cancel discards the refused row, so state, values and messages are all read before
            // it.
            d.QRY_CHAVES->Cancel();
            d.close();
        });
        click(networks->BtnChaveMfe);
        return o;
    };
    const auto onPermissions = [&](const std::function<void(TManPermissaoOperadora &)> &act) {
        Outcome o;
        auto form =
            openRegistered<TManPermissaoOperadora>(QStringLiteral("TManPermissaoOperadora"));
        EXPECT_NE(form, nullptr);
        if (!form)
            return o;
        showActive(*form);
        const qsizetype shown = presenter->records().size();
        act(*form);
        TNQuery &q = *form->QRY_PERMISSOES;
        o.state = q.State();
        o.typed = q.FieldByName(QStringLiteral("TCXA_OPERADORA_FK"))->AsString() +
                  QLatin1Char(':') +
                  q.FieldByName(QStringLiteral("TCXA_MEIO_PAGAMENTO"))->AsString() +
                  QLatin1Char(':') + q.FieldByName(QStringLiteral("TCXA_VALOR_LIMITE"))->AsString();
        o.texts = texts().mid(shown);
        o.headers = headersFrom(shown);
        q.Cancel();
        return o;
    };
    const auto newPermission = [](const QStringList &values) {
        // `values` is captured by copy because the returned function runs after this call has
        // ended.
        return [values](TManPermissaoOperadora &f) {
            f.FGRD->setFocus();
            // Down from the last row opens a new one. Column 1 is where typing starts, so the unit
            // is not typed.
            f.FGRD->setCurrentIndex(f.FGRD->model()->index(f.FGRD->model()->rowCount() - 1, 1));
            QTest::keyClick(f.FGRD, Qt::Key_Down);
            ASSERT_EQ(f.QRY_PERMISSOES->State(), TNDataSetState::Insert);
            typeCells(f.FGRD, values);
        };
    };

    const struct
    {
        const char *what;
        std::function<Outcome()> run;
        TNDataSetState state;
        QString typed;
        QString message;
        QString query, stored;
    } cases[] = {
        {"network key: a unit moved onto a unit the network already has",
         [&] {
             return onKeys([&](TManRedeUnidade &d, Outcome &) {
                 // Locate makes the 0992 row with unit 2 current, and its grid row is reused
                 // below. Typing 3 in column 1 gives the pair 0992 and 3, already held by
                 // TERCEIRA.
                 ASSERT_TRUE(d.QRY_CHAVES->Locate(QStringLiteral("TLNK_CHAVE_REQUISICAO"),
                                                  QStringLiteral("OUTRA")));
                 d.FGRD->setFocus();
                 d.FGRD->setCurrentIndex(d.FGRD->model()->index(d.FGRD->currentIndex().row(), 1));
                 typeCells(d.FGRD, {QStringLiteral("3")});
             });
         },
         TNDataSetState::Edit, QStringLiteral("3:OUTRA"),
         QStringLiteral("Já existe um registro com o mesmo valor em \"Rede Cartão / "
                        "Adquirente\", \"Unidade\"."),
         rede, redeStored},
        {"permission: a service and means the unit already has",
         [&] {
             // The service is typed in lower case and expected back in capitals. The limit of 10
             // differs from the stored 100, which does not matter: unit, service and means make
             // the duplicate.
             return onPermissions(
                 newPermission({QStringLiteral("@trocopremiado"), QStringLiteral("A"),
                                QStringLiteral("10"), QStringLiteral("S")}));
         },
         TNDataSetState::Insert, QStringLiteral("@TROCOPREMIADO:A:10"),
         QStringLiteral("Já existe um registro com o mesmo valor em \"Unidade\", \"Operadora\", "
                        "\"Meio Pagto.\"."),
         permissoes, permissoesStored},
    };
    // Each case opens its form only when `run` is called here. Exactly one message may appear, the
    // row must keep its state and values, and the table must be unchanged.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = c.run();
        EXPECT_FALSE(o.headers.contains(SErrorBox)) << o.texts.join(u'|').toStdString();
        EXPECT_EQ(o.texts, QStringList{c.message});
        EXPECT_EQ(o.state, c.state) << "the row stays in its state";
        EXPECT_EQ(o.typed, c.typed) << "with the values typed";
        EXPECT_EQ(ShellValue(c.query), c.stored);
    }
}
