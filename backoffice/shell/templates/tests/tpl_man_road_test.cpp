// The road every maintenance template shares: a refused delete keeps the record it tried to
// delete, however it was reached, and a save the database refuses is the form's message.
#include "shell/templates/tests/tpl_man_form_fixture.h"
#include "shell/templates/tests/tpl_validation_texts.h"

namespace {

// Compared whole with the last box shown, so a change of one letter in the message breaks the
// duplicate-key case.
const QString SUnique = QStringLiteral("O código informado já existe. Informe outro código.");

class TemplateManRoad : public TemplateManForm
{
protected:
    void SetUp() override
    {
        TemplateManForm::SetUp();
        // Each rule lets one kind of refusal come from the database itself: the name Recusado
        // fails the check, a null name fails NOT NULL, and unit 99 fails the foreign key.
        // saveRefusals() relies on all three.
        ShellSql(QStringLiteral(
            "ALTER TABLE tman_item ADD CONSTRAINT tman_nome_aceito CHECK (tman_nome <> 'Recusado');"
            "ALTER TABLE tman_item ALTER tman_nome SET NOT NULL;"
            "ALTER TABLE tman_item ADD CONSTRAINT tman_unidade_existe FOREIGN KEY "
            "(tman_unidade_fk) REFERENCES tund_unidade"));
    }
    void TearDown() override
    {
        // The rules go before the base teardown, so that they don't outlive this fixture's tests.
        // IF EXISTS lets the drops pass even when SetUp stopped before adding a constraint.
        ShellSql(
            QStringLiteral("ALTER TABLE tman_item DROP CONSTRAINT IF EXISTS tman_nome_aceito;"
                           "ALTER TABLE tman_item ALTER tman_nome DROP NOT NULL;"
                           "ALTER TABLE tman_item DROP CONSTRAINT IF EXISTS tman_unidade_existe"));
        TemplateManForm::TearDown();
    }
    template <class F> void apply(F &form)
    {
        // The answer is queued before the click because the click itself raises the question and
        // would find no reply otherwise.
        showActive(form);
        presenter->answer(QStringLiteral("Sim"));
        click(form.FApplyButton);
    }
    template <class F> void typeName(F &form, const QString &name)
    {
        showActive(form);
        form.EDT_NOME->setFocus();
        // Selecting the old text first makes the typed keys replace it; without this the name
        // would be added to what the edit already shows.
        form.EDT_NOME->selectAll();
        QTest::keyClicks(form.EDT_NOME, name);
    }
    // Novo, a name typed, Gravar: the new record's key.
    template <class F> QString insertNew(F &form, const QString &name)
    {
        showActive(form);
        click(form.FNewButton);
        typeName(form, name);
        apply(form);
        // EXPECT and not ASSERT, since gtest's ASSERT macros need a function returning void. The
        // caller therefore checks the returned key itself.
        EXPECT_EQ(status(form), QStringLiteral("Consultando")) << texts().join(u'|').toStdString();
        return form.EDT_PK->Text();
    }
    // The unexpected-error boxes (an error report, or the note that it could not be written)
    // shown since `from`.
    QStringList errorBoxes(qsizetype from) const
    {
        // Builds "class: text" strings instead of a count, so that a failed comparison with an
        // empty list prints the boxes that were shown.
        QStringList boxes;
        const QList<Zemora::ModalRecord> &records = presenter->records();
        for (qsizetype i = from; i < records.size(); ++i)
            if (records[i].className == QLatin1String("TEHeader") ||
                records[i].text == DM_SYSTEM->SErrLog)
                boxes << records[i].className + QStringLiteral(": ") + records[i].text;
        return boxes;
    }
    // Excluir, Sim on the shown record (in use): refused, the same record still shown, and
    // Editar + Gravar of it works.
    template <class F>
    void expectRefusedDeleteKeeps(F &form, const QString &key, const QString &name)
    {
        // Taken before the delete, so that boxes from earlier rounds on the same form are left out
        // of the checks at the end.
        const qsizetype from = presenter->records().size();
        showActive(form);
        presenter->answer(QStringLiteral("Sim"));
        click(form.FDeleteButton);
        EXPECT_EQ(texts().last(), SCannotDelete);
        EXPECT_EQ(status(form), QStringLiteral("Consultando"));
        EXPECT_EQ(form.EDT_PK->Text(), key);
        EXPECT_EQ(form.EDT_NOME->Text(), name);
        // The form could go on showing a record the table has lost, so the stored row is checked
        // apart from the edits.
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk "
                                            "= %1")
                                 .arg(key)),
                  name);

        click(form.FEditButton);
        // ASSERT leaves only this helper; refusedDeleteRoads() still goes on with its next round.
        ASSERT_EQ(status(form), QStringLiteral("Editando")) << texts().join(u'|').toStdString();
        typeName(form, name + QStringLiteral(" alterado"));
        apply(form);
        EXPECT_EQ(status(form), QStringLiteral("Consultando"));
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk "
                                            "= %1")
                                 .arg(key)),
                  name + QStringLiteral(" alterado"));
        EXPECT_EQ(form.EDT_PK->Text(), key);
        // Covers the whole round from the delete to the second save, because a form that lost its
        // record might show it only at Editar or Gravar.
        EXPECT_FALSE(texts().mid(from).contains(SEmpty)) << texts().join(u'|').toStdString();
        EXPECT_EQ(errorBoxes(from), QStringList());
    }

    // Every way a record is reached before its refused delete, on one template's form.
    template <class F> void refusedDeleteRoads()
    {
        // One form serves all the rounds, so whatever a refused delete leaves behind is carried
        // into the next search or insert.
        auto form = shownForm<F>();
        // Novo + Gravar, nothing searched before.
        QString key = insertNew(*form, QStringLiteral("Novo"));
        ASSERT_FALSE(key.isEmpty());
        // The row in tman_ref is what puts the new record in use; without it the delete would
        // succeed.
        ShellSql(QStringLiteral("INSERT INTO tman_ref VALUES (%1)").arg(key));
        expectRefusedDeleteKeeps(*form, key, QStringLiteral("Novo"));

        // After a search for another record: Novo + Gravar of a second one.
        search(*form, 1234);
        ASSERT_EQ(form->EDT_NOME->Text(), QStringLiteral("Primeiro"));
        key = insertNew(*form, QStringLiteral("Segundo"));
        ShellSql(QStringLiteral("INSERT INTO tman_ref VALUES (%1)").arg(key));
        expectRefusedDeleteKeeps(*form, key, QStringLiteral("Segundo"));

        // A search, then Editar + Gravar.
        search(*form, 20);
        // No tman_ref row is added in this round: it counts on record 20 already being in use. The
        // name saved here, Usado, becomes "Usado alterado" inside the helper.
        click(form->FEditButton);
        typeName(*form, QStringLiteral("Usado"));
        apply(*form);
        ASSERT_EQ(status(*form), QStringLiteral("Consultando"));
        expectRefusedDeleteKeeps(*form, QStringLiteral("20"), QStringLiteral("Usado"));

        // A free record is deleted: back to the search.
        search(*form, 1234);
        // The counterpart of the rounds above: nothing here refers to 1234, so the same click and
        // the same answer must remove the row.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FDeleteButton);
        EXPECT_EQ(status(*form), QStringLiteral("Pesquisando"));
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tman_item WHERE tman_item_pk = "
                                            "1234")),
                  QStringLiteral("0"));
    }

    // One refusal of the database per case: its message, the focus where it names, the form
    // still inserting with the typed values, nothing stored, no error box.
    template <class F> void saveRefusals()
    {
        struct Case
        {
            const char *what;
            QString key, name;
            int unit;
            QString message;
            // A pointer to a member of F, so the table can be built before a form exists; it is
            // applied to each case's own form later. F needs EDT_PK and EDT_NOME for this to
            // compile.
            TNDBEdit *F::*focus; // the edit the message points at; nullptr: none shown
        };
        // Each case breaks a single rule, so the message can't come from another one. Key 1234 is
        // already stored while 77 to 80 are new, and unit 1 is used wherever the unit isn't the
        // point.
        const Case cases[] = {
            {"duplicate key (23505)", QStringLiteral("1234"), QStringLiteral("Repetido"), 1,
             SUnique, &F::EDT_PK},
            {"check (23514)", QStringLiteral("77"), QStringLiteral("Recusado"), 1,
             QStringLiteral("O valor informado em \"TMAN_NOME\" não é aceito."), &F::EDT_NOME},
            {"foreign key (23503), no edit shown", QStringLiteral("78"), QStringLiteral("Sem"), 99,
             QStringLiteral("O valor informado em \"TMAN_UNIDADE_FK\" não foi cadastrado."),
             nullptr},
            {"too long (22001)", QStringLiteral("79"), QString(41, u'x'), 1,
             QStringLiteral("O valor informado em \"TMAN_NOME\" é maior do que o campo comporta."),
             &F::EDT_NOME},
            {"not null (23502)", QStringLiteral("80"), QString(), 1,
             QStringLiteral("O preenchimento deste campo é obrigatório."), &F::EDT_NOME},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            // A refused save leaves the form inserting, so each case starts on a new one.
            auto form = newForm<F>();
            form->autoKeyMode = 0;
            showActive(*form);
            // Set before Novo, because the case supplies its own key; the duplicate case depends
            // on 1234 reaching the database unchanged.
            form->Settings().AutoKeyMode = 0;
            click(form->FNewButton);
            ASSERT_EQ(status(*form), QStringLiteral("Incluindo"));
            // The values go straight into the dataset's fields and not through keystrokes, so the
            // edits have no chance to cut or reject them before Gravar.
            TNQuery &q = *form->FQM_;
            q.FieldByName(QStringLiteral("TMAN_ITEM_PK"))->SetValue(c.key.toInt());
            // An empty name stands for null here. PostgreSQL's NOT NULL refuses a null but accepts
            // an empty string, so the case needs Clear().
            if (c.name.isEmpty())
                q.FieldByName(QStringLiteral("TMAN_NOME"))->Clear();
            else
                q.FieldByName(QStringLiteral("TMAN_NOME"))->SetValue(c.name);
            q.FieldByName(QStringLiteral("TMAN_UNIDADE_FK"))->SetValue(c.unit);
            const qsizetype from = presenter->records().size();
            apply(*form);
            EXPECT_EQ(texts().last(), c.message);
            EXPECT_EQ(presenter->records().size(), from + 2) << "the question and the message";
            EXPECT_EQ(errorBoxes(from), QStringList());
            EXPECT_EQ(status(*form), QStringLiteral("Incluindo"));
            EXPECT_EQ(q.FieldByName(QStringLiteral("TMAN_ITEM_PK"))->AsString(), c.key);
            EXPECT_EQ(q.FieldByName(QStringLiteral("TMAN_NOME"))->AsString(), c.name);
            // A null pointer means the form has no edit for the field, and then nothing is claimed
            // about the focus.
            if (c.focus)
                EXPECT_EQ(QApplication::focusWidget(), form.get()->*c.focus);
            // The table holds two rows before the save, so a count of 2 shows that the refused one
            // was not stored.
            EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tman_item")),
                      QStringLiteral("2"));
        }
    }
};

} // namespace

TEST_F(TemplateManRoad, RefusedDeleteKeepsTheRecordItTriedToDelete)
{
    // The same rounds run on three forms, so a failure in just one of these tests points at that
    // form's template and not at the shared road.
    refusedDeleteRoads<ManItemForm>();
}

TEST_F(TemplateManRoad, RefusedDeleteKeepsTheRecordOnTheSingleTemplate)
{
    refusedDeleteRoads<SingleItemForm>();
}

TEST_F(TemplateManRoad, RefusedDeleteKeepsTheRecordOnThePagedTemplate)
{
    refusedDeleteRoads<PageItemForm>();
}

TEST_F(TemplateManRoad, SaveRefusalsNameTheFieldAndKeepTheInsert)
{
    // The cases are the same for both forms tested, including the edit that must receive the
    // focus.
    saveRefusals<ManItemForm>();
}

TEST_F(TemplateManRoad, SaveRefusalsNameTheFieldAndKeepTheInsertOnThePagedTemplate)
{
    saveRefusals<PageItemForm>();
}
