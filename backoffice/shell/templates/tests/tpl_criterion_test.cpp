#include "core/db/ndataset.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_data_form.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

void PrintTo(const QString &text, std::ostream *os);

namespace {

const QString SNotFound = QStringLiteral("Setor desconhecido.");
const QString SKeyNotFound = QStringLiteral("O código informado não foi cadastrado.");

// A form with two criteria on the sectors: by number (digits, a message of its own for an
// unknown code) and by name (upper case, the lookup's own check, values quoted in SQL).
struct CriterionForm : TTPLDataForm
{
    TTPLCriterion Numero, Nome;
    TNTagProvider *tags;
    QList<QObject *> changed;

    explicit CriterionForm(QWidget *owner = nullptr) : TTPLDataForm(owner)
    {
        tags = new TNTagProvider(this);
        tags->TagList().Strings() = {QStringLiteral("T - Todos"), QStringLiteral("S - Selecionar")};
        auto lookup = [this](const char *search) {
            auto *q = new TNQuery(nullptr,
                                  QStringLiteral("SELECT TCR_SETOR.TCR_SETOR_PK, "
                                                 "TCR_SETOR.TCR_NOME FROM TCR_SETOR"),
                                  this);
            TNField *f = q->AddField(QStringLiteral("TCR_SETOR_PK"), TNFieldType::Integer);
            f->SetOrigin(QStringLiteral("TCR_SETOR.TCR_SETOR_PK"));
            f->SetDisplayLabel(QStringLiteral("Código"));
            f = q->AddField(QStringLiteral("TCR_NOME"), TNFieldType::String, 40);
            f->SetOrigin(QStringLiteral("TCR_SETOR.TCR_NOME"));
            f->SetDisplayLabel(QStringLiteral("Nome"));
            auto *p = new TNKeyProvider(this);
            p->SetQuery(q);
            p->SearchField = QLatin1String(search);
            p->InfoField = QStringLiteral("TCR_NOME");
            p->KeyList().Strings() = {QStringLiteral("0=TCR_SETOR.") + QLatin1String(search)};
            return p;
        };
        TTPLCriterionSetup numero{"EDT_TIPO_NUMERO", "PNL_NUMERO", "EDT_NUMERO", "DBS_NUMERO"};
        numero.Caption = QStringLiteral("Setores por número");
        numero.Tags = tags;
        numero.Lookup = lookup("TCR_SETOR_PK");
        numero.MaxLength = 3;
        numero.Keys = TTPLCriterionKeys::Digits;
        numero.NotFound = SNotFound;
        ManCriterion(this, FClientConteinerPanel, Numero, numero);
        TTPLCriterionSetup nome{"EDT_TIPO_NOME", "PNL_NOME", "EDT_NOME", "DBS_NOME"};
        nome.Tags = tags;
        nome.Lookup = lookup("TCR_NOME");
        nome.Keys = TTPLCriterionKeys::Upper;
        nome.Quote = true;
        ManCriterion(this, FClientConteinerPanel, Nome, nome);
        resize(500, 600);
    }
    void ControlChanged(QObject *sender) override
    {
        changed << sender;
        for (TTPLCriterion *c : {&Numero, &Nome})
            if (sender == c->Choice)
                c->SetShown(c->Is("S"));
    }
};

class TemplateCriterion : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ShellSql(QStringLiteral("CREATE TABLE IF NOT EXISTS tcr_setor (tcr_setor_pk integer "
                                "PRIMARY KEY, tcr_nome varchar(40));"
                                "GRANT SELECT ON tcr_setor TO zemora_app;"
                                "TRUNCATE tcr_setor;"
                                "INSERT INTO tcr_setor VALUES (1, 'VENDAS'), (2, 'COMPRAS'), "
                                "(3, 'D''AVILA'), (4, 'ESTOQUE');"));
        form.reset(NewForm<CriterionForm>());
        form->show();
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        QCoreApplication::processEvents();
        for (TTPLCriterion *c : {&form->Numero, &form->Nome})
            c->Reset();
    }
    void TearDown() override
    {
        form.reset();
        ShellFixture::TearDown();
    }
    void leave(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    QStringList messages() const
    {
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;
        return list;
    }
    // The sectors a filter on the database selects, in order.
    QString selected(const QString &filter, const QVariantMap &params = {})
    {
        TNQuery q(form->GetDatabase(), QStringLiteral("SELECT string_agg(tcr_setor_pk::text, ',' "
                                                      "ORDER BY tcr_setor_pk) AS CODES "
                                                      "FROM tcr_setor WHERE 1 = 1") +
                                           filter);
        q.AddField(QStringLiteral("CODES"), TNFieldType::String, 100);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.SetParam(it.key(), it.value());
        q.Open();
        return q.FieldByName(QStringLiteral("CODES"))->AsString();
    }
    std::unique_ptr<CriterionForm> form;
};

} // namespace

// The choice shows the code panel; a code typed and left is checked and added, the edit emptied;
// an unknown or repeated code is refused with its message; Delete asks before removing a row;
// "T" hides the panel and empties the edit but keeps the list.
TEST_F(TemplateCriterion, ChoiceCodeAndListFollowTheUser)
{
    TTPLCriterion &c = form->Numero;
    EXPECT_FALSE(c.Panel->isVisible());
    leave(c.Choice, QStringLiteral("s"));
    EXPECT_EQ(c.Value(), QStringLiteral("S"));
    EXPECT_TRUE(form->changed.contains(c.Choice));
    ASSERT_TRUE(c.Panel->isVisible());

    leave(c.Edit, QStringLiteral("2x"));
    leave(c.Edit, QStringLiteral("1"));
    EXPECT_EQ(c.List->GetRecordCount(), 2);
    EXPECT_TRUE(c.Edit->Text().isEmpty());
    EXPECT_TRUE(messages().isEmpty());

    leave(c.Edit, QStringLiteral("9"));
    EXPECT_EQ(messages(), QStringList{SNotFound});
    EXPECT_TRUE(c.Edit->hasFocus());
    c.Edit->SetText(QString());
    leave(c.Edit, QStringLiteral("1"));
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(c.List->GetRecordCount(), 2);

    // The lookup's own check where no message is given.
    leave(form->Nome.Choice, QStringLiteral("S"));
    leave(form->Nome.Edit, QStringLiteral("caixa"));
    EXPECT_EQ(messages().value(2), SKeyNotFound);
    form->Nome.Edit->SetText(QString());

    c.List->setFocus();
    presenter->answer(QStringLiteral("Não"));
    QTest::keyClick(c.List, Qt::Key_Delete);
    EXPECT_EQ(c.List->GetRecordCount(), 2);
    presenter->answer(QStringLiteral("Sim"));
    QTest::keyClick(c.List, Qt::Key_Delete);
    EXPECT_EQ(c.List->GetRecordCount(), 1);

    c.Edit->SetText(QStringLiteral("4"));
    c.Choice->SetText(QStringLiteral("T"));
    EXPECT_FALSE(c.Panel->isVisible());
    EXPECT_TRUE(c.Edit->Text().isEmpty());
    EXPECT_EQ(c.List->GetRecordCount(), 1);

    c.Reset();
    EXPECT_EQ(c.Value(), QStringLiteral("T"));
    EXPECT_TRUE(c.List->IsEmpty());
}

// The filter as text quotes the names (a quote doubled); bound, the same codes are parameters
// and select the same rows.
TEST_F(TemplateCriterion, FilterTextAndBoundValuesSelectTheChosenRows)
{
    leave(form->Numero.Choice, QStringLiteral("S"));
    for (const char *code : {"4", "2"})
        leave(form->Numero.Edit, QLatin1String(code));
    leave(form->Nome.Choice, QStringLiteral("S"));
    for (const char *name : {"d'avila", "estoque"})
        leave(form->Nome.Edit, QLatin1String(name));
    ASSERT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();

    const QString text = form->Numero.InClause(QStringLiteral("TCR_SETOR_PK")) +
                         form->Nome.InClause(QStringLiteral("TCR_NOME"), true);
    EXPECT_EQ(text, QStringLiteral(" AND TCR_SETOR_PK IN (4,2) AND TCR_NOME NOT IN "
                                   "('D''AVILA','ESTOQUE')"));
    EXPECT_EQ(selected(text), QStringLiteral("2"));

    QVariantMap params;
    QString bound =
        form->Numero.BoundInClause(QStringLiteral("TCR_SETOR_PK"), QStringLiteral("F"), params);
    bound += form->Nome.BoundInClause(QStringLiteral("TCR_NOME"), QStringLiteral("F"), params);
    EXPECT_EQ(bound, QStringLiteral(" AND TCR_SETOR_PK IN (:F0,:F1) AND TCR_NOME IN (:F2,:F3)"));
    EXPECT_EQ(params.value(QStringLiteral("F2")), QVariant(QStringLiteral("D'AVILA")));
    EXPECT_EQ(selected(bound, params), QStringLiteral("4"));

    QVariantMap none;
    form->Nome.List->Clear();
    EXPECT_EQ(form->Nome.BoundInClause(QStringLiteral("TCR_NOME"), QStringLiteral("F"), none),
              QString());
    EXPECT_TRUE(none.isEmpty());
}
