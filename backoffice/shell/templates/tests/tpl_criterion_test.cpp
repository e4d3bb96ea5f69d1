#include "core/db/ndataset.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/templates/tests/tpl_validation_texts.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_data_form.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/browse/nbrowse.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

void PrintTo(const QString &text, std::ostream *os);

using namespace TemplateValidationTexts;

namespace {

const QString SNotFound = QStringLiteral("Setor desconhecido.");
const QString SNenhum = QStringLiteral("Nenhum setor foi selecionado.");

const QString SSectors = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS tcr_setor (tcr_setor_pk integer PRIMARY KEY, "
    "tcr_nome varchar(40));"
    "GRANT SELECT ON tcr_setor TO zemora_app;"
    "TRUNCATE tcr_setor;"
    "INSERT INTO tcr_setor VALUES (1, 'VENDAS'), (2, 'COMPRAS'), (3, 'D''AVILA'), (4, 'ESTOQUE');");

// The sectors' query: code and name.
TNQuery *sectorQuery(QObject *owner, const QString &order = QString())
{
    auto *q = new TNQuery(
        nullptr,
        QStringLiteral("SELECT TCR_SETOR.TCR_SETOR_PK, TCR_SETOR.TCR_NOME FROM TCR_SETOR") + order,
        owner);
    TNField *f = q->AddField(QStringLiteral("TCR_SETOR_PK"), TNFieldType::Integer);
    f->SetOrigin(QStringLiteral("TCR_SETOR.TCR_SETOR_PK"));
    f->SetDisplayLabel(QStringLiteral("Código"));
    f = q->AddField(QStringLiteral("TCR_NOME"), TNFieldType::String, 40);
    f->SetOrigin(QStringLiteral("TCR_SETOR.TCR_NOME"));
    f->SetDisplayLabel(QStringLiteral("Nome"));
    return q;
}

// The sectors' lookup by the field `search`.
TNKeyProvider *sectorLookup(QObject *owner, const char *search)
{
    auto *p = new TNKeyProvider(owner);
    p->SetQuery(sectorQuery(owner));
    p->SearchField = QLatin1String(search);
    p->InfoField = QStringLiteral("TCR_NOME");
    p->KeyList().Strings() = {QStringLiteral("0=TCR_SETOR.") + QLatin1String(search)};
    return p;
}

// `form` shown as the active window.
void showCriterionForm(QWidget &form)
{
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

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
        auto lookup = [this](const char *search) { return sectorLookup(this, search); };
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
        ShellSql(SSectors);
        form.reset(NewForm<CriterionForm>());
        showCriterionForm(*form);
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

// The choice edits of the selection screens: the caption over the edit, the letter typed and
// checked on leaving as the kind asks, and each change reaching the form's ControlChanged.
TEST_F(TemplateCriterion, NotifyingChoiceEditsCheckTheirLetterAsAsked)
{
    QWidget *panel = form->FClientConteinerPanel;
    const TTPLChoiceCheck kinds[] = {TTPLChoiceCheck::Force, TTPLChoiceCheck::Lenient,
                                     TTPLChoiceCheck::Letters, TTPLChoiceCheck::ForceLetters};
    QList<TNTagEdit *> edits;
    for (TTPLChoiceCheck kind : kinds)
        edits << ManNotifyingChoiceEdit(form.get(), panel, "LBL_ESCOLHA", QStringLiteral("Escolha"),
                                        "EDT_ESCOLHA", form->tags, kind);
    panel->layout()->addWidget(new QLineEdit(panel)); // where Tab goes from the last one
    QCoreApplication::processEvents();
    auto *caption = qobject_cast<QLabel *>(
        panel->layout()->itemAt(panel->layout()->indexOf(edits[3]) - 1)->widget());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->objectName() + QLatin1Char('|') + caption->text(),
              QStringLiteral("LBL_ESCOLHA|Escolha"));

    struct Case
    {
        const char *typed;
        QString texts[4];    // the edit's text for each kind
        QString refusals[4]; // the message on leaving it; empty: accepted
    } cases[] = {
        {"S", {"S", "S", "S", "S"}, {}},
        {"", {"", "", "", ""}, {SNotEmpty, {}, {}, SNotEmpty}},
        {"1", {"1", "1", "", ""}, {SKeyNotFound, SKeyNotFound, {}, SNotEmpty}},
        {"X", {"X", "X", "X", "X"}, {SKeyNotFound, SKeyNotFound, SKeyNotFound, SKeyNotFound}},
    };
    for (const Case &c : cases) {
        for (int k = 0; k < 4; ++k) {
            TNTagEdit *edit = edits[k];
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            form->changed.clear();
            QTest::keyClicks(edit, QString::fromLatin1(c.typed));
            EXPECT_EQ(edit->Text(), c.texts[k]) << c.typed << ' ' << k;
            EXPECT_EQ(form->changed.contains(edit), !c.texts[k].isEmpty()) << c.typed << ' ' << k;
            const qsizetype before = presenter->records().size();
            QTest::keyClick(edit, Qt::Key_Tab);
            EXPECT_EQ(messages().value(before), c.refusals[k]) << c.typed << ' ' << k;
            EXPECT_EQ(messages().size(), before + (c.refusals[k].isEmpty() ? 0 : 1))
                << c.typed << ' ' << k;
            EXPECT_EQ(edit->hasFocus(), !c.refusals[k].isEmpty()) << c.typed << ' ' << k;
            if (edit->hasFocus())
                leave(edit, QStringLiteral("S")); // a known letter lets the focus go
        }
    }
}

// A selection screen's key list on the sectors between two edits, and two lists kept in a table:
// one whose rows Delete removes (recording the code), one without a removal.
struct KeyListForm : TTPLDataForm
{
    QLineEdit *Before, *After;
    TTPLKeyListPanel Setores;
    TNQuery *Rows, *KeptRows;
    TNDBGrid *RowsGrid, *KeptGrid;
    QStringList removed;

    explicit KeyListForm(QWidget *owner = nullptr) : TTPLDataForm(owner)
    {
        QWidget *client = FClientConteinerPanel;
        Before = new QLineEdit(client);
        client->layout()->addWidget(Before);
        Setores =
            ManKeyListPanel(this, client, "PNL_SETOR", "LBL_SETOR", QStringLiteral("Setor(es)"),
                            "EDT_SETOR", "DBS_SETOR", sectorLookup(this, "TCR_SETOR_PK"));
        Setores.Edit->OnValidate = [this](QWidget *s) {
            TPLValidateKeyExist(s);
            if (Setores.List->IsEmpty())
                Setores.List->Initialize(); // the lookup has its fields once opened
            Setores.List->AddKey(Setores.Edit);
        };
        Rows = sectorQuery(this, QStringLiteral(" ORDER BY 1"));
        RowsGrid = ManCriterionRows(client, Rows, [this] {
            removed << Rows->FieldByName(QStringLiteral("TCR_SETOR_PK"))->AsString();
        });
        client->layout()->addWidget(RowsGrid);
        KeptRows = sectorQuery(this, QStringLiteral(" ORDER BY 1"));
        KeptGrid = ManCriterionRows(client, KeptRows, {});
        client->layout()->addWidget(KeptGrid);
        After = new QLineEdit(client);
        client->layout()->addWidget(After);
        resize(500, 700);
    }
};

class TemplateKeyList : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ShellSql(SSectors);
        form.reset(NewForm<KeyListForm>());
        activate();
    }
    void activate() { showCriterionForm(*form); }
    void TearDown() override
    {
        form.reset();
        ShellFixture::TearDown();
    }
    std::unique_ptr<KeyListForm> form;
};

// A selection screen with three key-list choices on the sectors, one of each kind: collapsed,
// its code edit emptied on "T", a message for "S" with no code and a change callback; collapsed
// only on a change of state, the list emptied on choosing "S"; hidden within a holder panel, the
// list emptied on "T", letters only.
struct KeyListChoiceForm : TTPLDataForm
{
    TTPLKeyListChoice Collapsed, Once, Hidden;
    TNPanel *Holder;
    TNTagProvider *tags;
    QList<QObject *> changed;
    int callbacks = 0;

    explicit KeyListChoiceForm(QWidget *owner = nullptr) : TTPLDataForm(owner)
    {
        tags = new TNTagProvider(this);
        tags->TagList().Strings() = {QStringLiteral("T - Todos"), QStringLiteral("S - Selecionar")};
        QWidget *client = FClientConteinerPanel;
        ManKeyListChoice(this, client, Collapsed,
                         {.Names = {"LBL_TIPO_SETOR", QStringLiteral("Seleção de Setor(es)"),
                                    "EDT_TIPO_SETOR", "PNL_SETOR", "LBL_SETOR",
                                    QStringLiteral("Setor(es)"), "EDT_SETOR", "DBS_SETOR"},
                          .Lookup = sectorLookup(this, "TCR_SETOR_PK"),
                          .Tags = tags,
                          .MaxLength = 3,
                          .Keys = TTPLCriterionKeys::Digits,
                          .None = SNenhum,
                          .OnChange = [this] { ++callbacks; }});
        ManKeyListChoice(
            this, client, Once,
            {.Names = {"", QStringLiteral("Informar Setor(es)"), "EDT_TIPO_ONCE", "PNL_ONCE", "",
                       QStringLiteral("Setor(es)"), "EDT_ONCE", "DBS_ONCE"},
             .Lookup = sectorLookup(this, "TCR_SETOR_PK"),
             .Tags = tags,
             .Keys = TTPLCriterionKeys::Any,
             .Clears = TTPLChoiceClears::Nothing,
             .ClearOnSelect = true,
             .SkipUnchanged = true});
        Holder = ManPanel(client, "PNL_HOLDER");
        Holder->setLayout(new QVBoxLayout);
        client->layout()->addWidget(Holder);
        ManKeyListChoice(this, client, Hidden,
                         {.Names = {"", QStringLiteral("Setores"), "EDT_TIPO_HIDDEN", "PNL_HIDDEN",
                                    "", QStringLiteral("Setor(es)"), "EDT_HIDDEN", "DBS_HIDDEN"},
                          .Lookup = sectorLookup(this, "TCR_SETOR_PK"),
                          .Tags = tags,
                          .ChoiceParent = Holder,
                          .Check = TTPLChoiceCheck::Letters,
                          .Keys = TTPLCriterionKeys::Any,
                          .Shows = TTPLChoicePanel::Hide,
                          .Clears = TTPLChoiceClears::List});
        resize(500, 900);
    }
    void ControlChanged(QObject *sender) override { changed << sender; }
};

class TemplateKeyListChoice : public TemplateCriterion
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ShellSql(SSectors);
        choices.reset(NewForm<KeyListChoiceForm>());
        showCriterionForm(*choices);
        for (TTPLKeyListChoice *c : {&choices->Collapsed, &choices->Once, &choices->Hidden})
            c->Init();
    }
    void TearDown() override
    {
        choices.reset();
        ShellFixture::TearDown();
    }
    static bool shown(const TTPLKeyListChoice &c)
    {
        return c.Panel->isVisible() && c.Panel->isEnabled() && c.Panel->height() > 1;
    }
    std::unique_ptr<KeyListChoiceForm> choices;
};

// Two key lists from a choice's setup on the sectors, without a choice: one browses its lookup
// as it was last read, the other reopens it first.
struct KeyListBrowseForm : TTPLDataForm
{
    TTPLKeyListPanel Plain, Refreshed;

    explicit KeyListBrowseForm(QWidget *owner = nullptr) : TTPLDataForm(owner)
    {
        QWidget *client = FClientConteinerPanel;
        Plain = ManKeyListPanel(
            this, client,
            {.Names = {.Panel = "PNL_PLAIN", .Edit = "EDT_PLAIN", .List = "DBS_PLAIN"},
             .Lookup = sectorLookup(this, "TCR_SETOR_PK")});
        Refreshed = ManKeyListPanel(
            this, client,
            {.Names = {.Panel = "PNL_REFRESHED", .Edit = "EDT_REFRESHED", .List = "DBS_REFRESHED"},
             .Lookup = sectorLookup(this, "TCR_SETOR_PK"),
             .Refresh = true});
        resize(500, 600);
    }
};

class TemplateKeyListBrowse : public TemplateCriterion
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ShellSql(SSectors);
        lists.reset(NewForm<KeyListBrowseForm>());
        showCriterionForm(*lists);
    }
    void TearDown() override
    {
        lists.reset();
        ShellFixture::TearDown();
    }
    // Enter on the empty code edit: the rows its browse offers (closed with Esc).
    int browsedRows(TNKeyEdit *edit)
    {
        int rows = -1;
        presenter->push([&rows](QWidget &window) {
            auto *browse = dynamic_cast<TNFBrowse *>(&window);
            ASSERT_NE(browse, nullptr);
            rows = browse->grdBrowse->model()->rowCount();
            QTest::keyClick(browse->grdBrowse, Qt::Key_Escape);
        });
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        showCriterionForm(*lists); // the browse window has closed
        return rows;
    }
    std::unique_ptr<KeyListBrowseForm> lists;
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

// The key list keeps its names and caption and its place in the tab order; Enter on the empty
// code edit browses the lookup, the code picked is added by the form's own check, and a code
// set from outside shows its name.
TEST_F(TemplateKeyList, PanelStandsOnTheCriterionPanel)
{
    const TTPLKeyListPanel &k = form->Setores;
    EXPECT_EQ(form->findChild<TNPanel *>(QStringLiteral("PNL_SETOR")), k.Panel);
    auto *label = form->findChild<QLabel *>(QStringLiteral("LBL_SETOR"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Setor(es)"));
    for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(k.Edit),
                       static_cast<QWidget *>(k.List)})
        EXPECT_EQ(w->parentWidget(), k.Panel) << w->objectName().toStdString();
    EXPECT_EQ(k.Edit->objectName(), QStringLiteral("EDT_SETOR"));
    EXPECT_EQ(k.List->objectName(), QStringLiteral("DBS_SETOR"));
    EXPECT_EQ(k.Panel->layout()->contentsMargins(), QMargins(0, 0, 0, 0));

    QList<QWidget *> order;
    const QList<QWidget *> ours{form->Before,   k.Edit,         k.List,
                                form->RowsGrid, form->KeptGrid, form->After};
    QWidget *w = form->Before;
    do {
        if (ours.contains(w) && (w->focusPolicy() & Qt::TabFocus))
            order << w;
        w = w->nextInFocusChain();
    } while (w != form->Before);
    EXPECT_EQ(order, ours);

    QString picked;
    presenter->push([&](QWidget &window) {
        auto *browse = dynamic_cast<TNFBrowse *>(&window);
        ASSERT_NE(browse, nullptr);
        const QModelIndex second = browse->grdBrowse->model()->index(1, 0);
        picked = second.data().toString();
        browse->grdBrowse->setCurrentIndex(second);
        QTest::keyClick(browse->grdBrowse, Qt::Key_Return);
    });
    k.Edit->setFocus();
    QTest::keyClick(k.Edit, Qt::Key_Return);
    ASSERT_FALSE(picked.isEmpty());
    EXPECT_EQ(k.Edit->Text(), picked);
    activate(); // the browse window has closed
    QTest::keyClick(k.Edit, Qt::Key_Tab);
    EXPECT_EQ(k.List->GetValueList(), picked);
    EXPECT_TRUE(k.Edit->Text().isEmpty());

    form->After->setFocus();
    k.Edit->SetText(QStringLiteral("3"));
    EXPECT_EQ(k.Edit->InfoLabel()->text(), QStringLiteral("D'AVILA"));
}

// A list kept in a table: Delete runs the removal for the current row, the other keys stay the
// grid's; without a removal Delete leaves the rows alone.
TEST_F(TemplateKeyList, StoredRowsListDeleteRunsTheRemoval)
{
    for (TNQuery *q : {form->Rows, form->KeptRows})
        q->Open();
    form->RowsGrid->setFocus();
    QTest::keyClick(form->RowsGrid, Qt::Key_Down);
    QTest::keyClick(form->RowsGrid, Qt::Key_Delete);
    EXPECT_EQ(form->removed, QStringList{QStringLiteral("2")});

    form->KeptGrid->setFocus();
    QTest::keyClick(form->KeptGrid, Qt::Key_Delete);
    EXPECT_EQ(form->removed.size(), 1);
    EXPECT_EQ(form->KeptRows->RecordCount(), 4);
}

// Each kind of choice, through keys: "T" after Init hides its panel, "S" shows it and a code left
// in the edit joins the list; "T" again hides it and empties what the kind names, and choosing
// "S" again empties the list only where the kind asks. A change reaches the callback when there
// is one, else the form.
TEST_F(TemplateKeyListChoice, PanelFollowsTheChoiceAsItsKindAsks)
{
    const struct
    {
        TTPLKeyListChoice *choice;
        const char *letter; // as typed
        bool callback, editKept;
        int rowsAfterAll, rowsAfterSelect;
    } cases[] = {{&choices->Collapsed, "s", true, false, 1, 1},
                 {&choices->Once, "s", false, true, 1, 0},
                 {&choices->Hidden, "S", false, true, 0, 0}};
    for (const auto &k : cases) {
        TTPLKeyListChoice &c = *k.choice;
        SCOPED_TRACE(c.Choice->objectName().toStdString());
        EXPECT_EQ(c.Value(), QStringLiteral("T"));
        EXPECT_FALSE(shown(c));
        choices->changed.clear();
        const int callbacks = choices->callbacks;

        leave(c.Choice, QLatin1String(k.letter));
        ASSERT_TRUE(c.Chosen());
        EXPECT_TRUE(shown(c));
        EXPECT_EQ(choices->callbacks - callbacks, k.callback ? 1 : 0);
        EXPECT_EQ(choices->changed.contains(c.Choice), !k.callback);
        leave(c.Edit, QStringLiteral("2"));
        EXPECT_EQ(c.List->GetValueList(), QStringLiteral("2"));
        EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();

        c.List->setFocus();
        c.Edit->SetText(QStringLiteral("4")); // not yet left
        leave(c.Choice, QStringLiteral("T"));
        EXPECT_FALSE(shown(c));
        EXPECT_EQ(c.Edit->Text(), k.editKept ? QStringLiteral("4") : QString());
        EXPECT_EQ(c.List->GetRecordCount(), k.rowsAfterAll);
        c.Edit->SetText(QString());

        leave(c.Choice, QLatin1String(k.letter));
        EXPECT_TRUE(shown(c));
        EXPECT_EQ(c.List->GetRecordCount(), k.rowsAfterSelect);
    }
}

// "S" with an empty list fails with the form's message and the focus on the code edit; a code
// added, or "T", passes. Without a message the empty list passes.
TEST_F(TemplateKeyListChoice, EmptySelectionFailsWithTheFormsMessage)
{
    TTPLKeyListChoice &c = choices->Collapsed;
    leave(c.Choice, QStringLiteral("s"));
    EXPECT_THROW(c.Validate(choices.get()), SilentAbort);
    EXPECT_EQ(messages(), QStringList{SNenhum});
    EXPECT_TRUE(c.Edit->hasFocus());

    leave(c.Edit, QStringLiteral("3"));
    EXPECT_NO_THROW(c.Validate(choices.get()));
    c.List->Clear();
    leave(c.Choice, QStringLiteral("t"));
    EXPECT_NO_THROW(c.Validate(choices.get()));

    leave(choices->Hidden.Choice, QStringLiteral("S"));
    EXPECT_NO_THROW(choices->Hidden.Validate(choices.get()));
    EXPECT_EQ(messages().size(), 1);
}

// The captions and the choice stand where the setup says, and the tab order runs from each
// choice to its code edit and list.
TEST_F(TemplateKeyListChoice, NamesCaptionsAndTabOrder)
{
    auto *label = choices->findChild<QLabel *>(QStringLiteral("LBL_TIPO_SETOR"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Seleção de Setor(es)"));
    EXPECT_EQ(choices->findChild<QLabel *>(QStringLiteral("LBL_SETOR"))->parentWidget(),
              choices->Collapsed.Panel);
    EXPECT_EQ(choices->Hidden.Choice->parentWidget(), choices->Holder);
    EXPECT_EQ(choices->Hidden.Panel->parentWidget(), choices->Collapsed.Panel->parentWidget());

    leave(choices->Collapsed.Choice, QStringLiteral("s"));
    leave(choices->Hidden.Choice, QStringLiteral("S"));
    QList<QWidget *> ours;
    for (TTPLKeyListChoice *c : {&choices->Collapsed, &choices->Hidden})
        ours << c->Choice << c->Edit << c->List;
    QList<QWidget *> order;
    QWidget *w = ours.first();
    do {
        if (ours.contains(w))
            order << w;
        w = w->nextInFocusChain();
    } while (w != ours.first());
    EXPECT_EQ(order, ours);
}

// The names from a stem follow the usual scheme; each caption keeps its name as asked.
TEST(TemplateKeyListChoiceNames, FromAStem)
{
    const struct
    {
        TTPLChoiceLabels labels;
        const char *label, *listLabel;
    } cases[] = {
        {TTPLChoiceLabels::Both, "LBL_TIPO_SELECAO_UNIDADE", "LBL_UNIDADE"},
        {TTPLChoiceLabels::Choice, "LBL_TIPO_SELECAO_UNIDADE", ""},
        {TTPLChoiceLabels::None, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.labels));
        const TTPLKeyListChoiceNames n =
            KeyListChoiceNames("UNIDADE", QStringLiteral("Informar Unidade(s)"),
                               QStringLiteral("Unidade(s)"), c.labels);
        EXPECT_EQ(n.Label.toStdString(), c.label);
        EXPECT_EQ(n.ListLabel.toStdString(), c.listLabel);
        EXPECT_EQ(n.Choice.toStdString(), "EDT_TIPO_SELECAO_UNIDADE");
        EXPECT_EQ(n.Panel.toStdString(), "PNL_UNIDADE");
        EXPECT_EQ(n.Edit.toStdString(), "EDT_UNIDADE");
        EXPECT_EQ(n.List.toStdString(), "DBS_UNIDADE");
        EXPECT_EQ(n.Caption, QStringLiteral("Informar Unidade(s)"));
        EXPECT_EQ(n.ListCaption, QStringLiteral("Unidade(s)"));
    }
}

// A sector added after the first browse: the plain list's browse still offers the rows it read,
// the refreshing one reads them again; a code typed in either joins its list.
TEST_F(TemplateKeyListBrowse, RefreshReopensTheLookupBeforeEachBrowse)
{
    TNKeyEdit *plain = lists->Plain.Edit, *refreshed = lists->Refreshed.Edit;
    EXPECT_EQ(browsedRows(plain), 4);
    EXPECT_EQ(browsedRows(refreshed), 4);
    ShellSql(QStringLiteral("INSERT INTO tcr_setor VALUES (5, 'CAIXA')"));
    EXPECT_EQ(browsedRows(plain), 4);
    EXPECT_EQ(browsedRows(refreshed), 5);

    const qsizetype browses = presenter->records().size();
    leave(refreshed, QStringLiteral("5"));
    leave(plain, QStringLiteral("2"));
    EXPECT_EQ(lists->Refreshed.List->GetValueList(), QStringLiteral("5"));
    EXPECT_EQ(lists->Plain.List->GetValueList(), QStringLiteral("2"));
    EXPECT_EQ(messages().mid(browses), QStringList());
}
