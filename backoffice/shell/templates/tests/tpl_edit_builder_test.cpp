#include "core/db/ndataset.h"
#include "core/silentabort.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/templates/tests/tpl_validation_texts.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

using namespace TemplateValidationTexts;

namespace {

// A data form over an in-memory record (NOME, SIT) with a column panel for the built edits; the
// changes it is told of are counted per control.
struct BuilderForm : TTPLDataForm
{
    TNQuery record;
    TNPanel *column;
    QList<QObject *> changed;

    explicit BuilderForm(QWidget *owner = nullptr) : TTPLDataForm(owner)
    {
        record.AddField(QStringLiteral("NOME"), TNFieldType::String, 20);
        record.AddField(QStringLiteral("SIT"), TNFieldType::String, 2);
        record.CreateDataSet();
        record.Append();
        record.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("Ana"));
        record.Post();
        column = new TNPanel(FClientConteinerPanel);
        new QVBoxLayout(column);
        FClientConteinerPanel->layout()->addWidget(column);
        resize(500, 400);
    }
    // The edits go before the record and the list their changes are written to.
    ~BuilderForm() override { delete column; }
    // The edit Tab leads to after the built ones.
    TNEdit *addLast()
    {
        auto *last = new TNEdit(column);
        last->setObjectName(QStringLiteral("EDT_LAST"));
        column->layout()->addWidget(last);
        return last;
    }
    void ControlChanged(QObject *sender) override { changed << sender; }
};

void showBuilderForm(QWidget &form)
{
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

class TemplateEditBuilder : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        form.reset(NewForm<BuilderForm>());
    }
    void TearDown() override
    {
        form.reset(); // before the fixture's session and presenter go
        ShellFixture::TearDown();
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;
        return list;
    }
    // Types `keys` into `edit` from an empty text and leaves it with Tab.
    void typeAndLeave(QLineEdit *edit, const QString &keys)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, keys);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    std::unique_ptr<BuilderForm> form;
};
} // namespace

// The caption stands over its edit in the parent's layout; the edit shows and writes its field,
// and is validated on leaving only while the record is being edited.
TEST_F(TemplateEditBuilder, BindPutsTheCaptionOverAnEditOfItsField)
{
    TTPLEditBuilder edits(*form, &form->record, form->column);
    auto *nome = edits.Bind(new TNDBEdit, "EDT_NOME", "NOME", QStringLiteral("Nome"));
    nome->OnValidate = [f = form.get()](QWidget *s) { f->TPLForceValidateEmpty(s); };
    auto *sit = edits.BindField(form->column, new TNDBEdit(form->column), "SIT",
                                QStringLiteral("Situação"));
    TNEdit *last = form->addLast();
    showBuilderForm(*form);

    QLayout *layout = form->column->layout();
    ASSERT_EQ(layout->count(), 5);
    auto *caption = qobject_cast<QLabel *>(layout->itemAt(0)->widget());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Nome"));
    EXPECT_EQ(layout->itemAt(1)->widget(), nome);
    EXPECT_EQ(qobject_cast<QLabel *>(layout->itemAt(2)->widget())->text(),
              QStringLiteral("Situação"));
    EXPECT_EQ(layout->itemAt(3)->widget(), sit);
    EXPECT_EQ(nome->objectName(), QStringLiteral("EDT_NOME"));
    EXPECT_EQ(sit->objectName(), QStringLiteral("EDT_SIT"));
    EXPECT_EQ(nome->Text(), QStringLiteral("Ana"));

    // Browsing: an empty field is not refused.
    form->record.Edit();
    form->record.FieldByName(QStringLiteral("NOME"))->SetAsString(QString());
    form->record.Post();
    nome->setFocus();
    QTest::keyClick(nome, Qt::Key_Tab);
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_TRUE(sit->hasFocus());

    // Editing: refused with the focus kept; a text is written into the field.
    form->record.Edit();
    typeAndLeave(nome, QString());
    EXPECT_EQ(texts(), QStringList{SNotEmpty});
    EXPECT_TRUE(nome->hasFocus());
    typeAndLeave(nome, QStringLiteral("Bia"));
    EXPECT_EQ(form->record.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Bia"));
    typeAndLeave(sit, QStringLiteral("AB"));
    EXPECT_EQ(form->record.FieldByName(QStringLiteral("SIT"))->AsString(), QStringLiteral("AB"));
    EXPECT_TRUE(last->hasFocus());
    EXPECT_EQ(texts().size(), 1);
}

// A tag edit types in upper case within its length, shows the tag's name and checks its code on
// leaving as asked.
TEST_F(TemplateEditBuilder, TagEditsCheckTheirCodeAsAsked)
{
    auto *tags = new TNTagProvider(form.get());
    tags->TagList().SetText(QStringLiteral("A - Ativo\nI - Inativo"));
    TTPLEditBuilder edits(*form, &form->record, form->column);
    const struct
    {
        TTPLTagCheck check;
        const char *name;
    } checks[] = {{TTPLTagCheck::Force, "EDT_FORCE"},
                  {TTPLTagCheck::Plain, "EDT_PLAIN"},
                  {TTPLTagCheck::None, "EDT_NONE"}};
    QList<TNTagDBEdit *> tagEdits;
    for (const auto &c : checks)
        tagEdits << edits.BindTag(form->column, c.name, QStringLiteral("SIT"),
                                  QString::fromLatin1(c.name), tags, c.check, 1);
    form->addLast();
    showBuilderForm(*form);
    form->record.Edit();

    TNTagDBEdit *force = tagEdits[0];
    force->setFocus();
    QTest::keyClicks(force, QStringLiteral("ia"));
    EXPECT_EQ(force->Text(), QStringLiteral("I"));
    EXPECT_EQ(force->GetInfoText(), QStringLiteral("Inativo"));

    struct Case
    {
        int edit;
        const char *typed;
        QString refusal; // empty: accepted
    } cases[] = {
        {0, "", SNotEmpty},     {0, "x", SKeyNotFound},
        {0, "a", {}},           {1, "", {}},
        {1, "x", SKeyNotFound}, {2, ""},
        {2, "x", SKeyNotFound}, // the edit's own check of its list
    };
    for (const Case &c : cases) {
        TNTagDBEdit *edit = tagEdits[c.edit];
        const qsizetype before = presenter->records().size();
        typeAndLeave(edit, QString::fromLatin1(c.typed));
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(presenter->records().size(), before) << c.edit << c.typed;
            EXPECT_FALSE(edit->hasFocus()) << c.edit << c.typed;
        } else {
            EXPECT_EQ(texts().value(before), c.refusal) << c.edit << c.typed;
            EXPECT_TRUE(edit->hasFocus()) << c.edit << c.typed;
            typeAndLeave(edit, QStringLiteral("a")); // a known code lets the focus go
            EXPECT_EQ(presenter->records().size(), before + 1) << c.edit << c.typed;
        }
    }
}

// The builder's switches: upper case for every edit, letters only for tags, change reports.
TEST_F(TemplateEditBuilder, SwitchesShapeEveryEditBuiltAfterThem)
{
    TTPLEditBuilder plain(*form, &form->record, form->column);
    auto *quiet = plain.Bind(new TNDBEdit, "EDT_QUIET", "NOME", QStringLiteral("Quieto"));
    TTPLEditBuilder edits(*form, &form->record, form->column);
    edits.UpperCase = true;
    edits.LetterTags = true;
    edits.NotifyChanges = true;
    auto *nome = edits.Bind(new TNDBEdit, "EDT_NOME", "NOME", QStringLiteral("Nome"));
    auto *tag = edits.Tag(edits.Labelled(form->column, new TNTagEdit(form->column), "EDT_TAG",
                                         QStringLiteral("Tipo")),
                          nullptr, TTPLTagCheck::None, 2);
    form->addLast();
    showBuilderForm(*form);
    form->record.Edit();

    nome->setFocus();
    nome->selectAll();
    QTest::keyClicks(nome, QStringLiteral("bia"));
    EXPECT_EQ(nome->Text(), QStringLiteral("BIA"));
    tag->setFocus();
    QTest::keyClicks(tag, QStringLiteral("1a2b"));
    EXPECT_EQ(tag->Text(), QStringLiteral("ab"));
    EXPECT_EQ(tag->objectName(), QStringLiteral("EDT_TAG"));
    quiet->setFocus();
    quiet->selectAll();
    QTest::keyClicks(quiet, QStringLiteral("x"));
    EXPECT_EQ(quiet->Text(), QStringLiteral("x"));

    EXPECT_TRUE(form->changed.contains(nome));
    EXPECT_TRUE(form->changed.contains(tag));
    EXPECT_FALSE(form->changed.contains(quiet));
}

// The period: two labelled dates, each required on leaving it, the end not before the start; the
// panel check says the same.
TEST_F(TemplateEditBuilder, PeriodRequiresBothDatesInOrder)
{
    TTPLEditBuilder edits(*form, nullptr);
    TNDateEdit *from = nullptr, *to = nullptr;
    edits.Period(form->column, from, QStringLiteral("EDT_DE"), QStringLiteral("Período de"), to,
                 QStringLiteral("EDT_ATE"), QStringLiteral("até"));
    form->addLast();
    showBuilderForm(*form);
    ASSERT_TRUE(from && to);
    auto *layout = form->column->layout();
    EXPECT_EQ(layout->indexOf(to), layout->indexOf(from) + 2);
    auto *caption = qobject_cast<QLabel *>(layout->itemAt(layout->indexOf(to) - 1)->widget());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("até"));
    EXPECT_EQ(from->objectName(), QStringLiteral("EDT_DE"));

    struct Case
    {
        QLineEdit *edit; // the one left
        const char *from, *to;
        QString refusal, panel; // on leaving the edit, of the panel check; empty: accepted
    } cases[] = {
        {from, "", "", SNotEmpty, SNotEmpty},
        {from, "01/01/2025", "", {}, SNotEmpty},
        {to, "01/01/2025", "", SNotEmpty, SNotEmpty},
        {to, "10/01/2025", "09/01/2025", SInvalidDateRange, SInvalidDateRange},
        {to, "10/01/2025", "10/01/2025", {}, {}},
    };
    for (const Case &c : cases) {
        from->SetText(QString::fromLatin1(c.from));
        to->SetText(QString::fromLatin1(c.to));
        const qsizetype before = presenter->records().size();
        c.edit->setFocus();
        QTest::keyClick(c.edit, Qt::Key_Tab);
        EXPECT_EQ(texts().value(before), c.refusal) << c.from << '-' << c.to;
        EXPECT_EQ(c.edit->hasFocus(), !c.refusal.isEmpty()) << c.from << '-' << c.to;
        const qsizetype shown = presenter->records().size();
        bool failed = false;
        try {
            TTPLEditBuilder::CheckPeriod(*form, from, to);
        } catch (const SilentAbort &) {
            failed = true;
        }
        EXPECT_EQ(failed, !c.panel.isEmpty()) << c.from << '-' << c.to;
        EXPECT_EQ(texts().value(shown), c.panel) << c.from << '-' << c.to;
    }
}

// A row: the caption at its width beside the control, the panel at its place in the parent.
TEST_F(TemplateEditBuilder, RowPutsTheCaptionBesideItsControl)
{
    TTPLEditBuilder edits(*form, nullptr);
    auto *first = new TNEdit;
    TNPanel *firstRow =
        edits.Row(ManPanel(form->column, "PNL_FIRST"), QStringLiteral("Primeiro"), first, 160);
    auto *second = new TNEdit;
    TNPanel *secondRow =
        edits.Row(ManPanel(form->column, "PNL_SECOND"), QStringLiteral("Segundo"), second, 220, 0);

    QLayout *column = form->column->layout();
    ASSERT_EQ(column->count(), 2);
    EXPECT_EQ(column->itemAt(0)->widget(), secondRow);
    EXPECT_EQ(column->itemAt(1)->widget(), firstRow);
    for (auto [row, control, caption, width] : {std::tuple{firstRow, first, "Primeiro", 160},
                                                std::tuple{secondRow, second, "Segundo", 220}}) {
        EXPECT_EQ(control->parentWidget(), row);
        ASSERT_EQ(row->layout()->count(), 2);
        auto *label = qobject_cast<QLabel *>(row->layout()->itemAt(0)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(caption));
        EXPECT_EQ(label->minimumWidth(), width);
        EXPECT_EQ(row->layout()->itemAt(1)->widget(), control);
    }
}
