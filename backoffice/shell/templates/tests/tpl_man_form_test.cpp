#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/templates/tpl_man_form.h"
#include "shell/templates/tpl_man_page_form.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <type_traits>

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {
const QString SEmpty = QStringLiteral("Este registro não existe mais no servidor. Os dados podem "
                                      "ter sido excluídos por outro usuário ou processo.");
const QString SCannotDelete =
    QStringLiteral("Este registro já está sendo usado pelo sistema e não pode ser excluído.");

// The record query, update statements, key and a cached detail of the test table tman_item.
void setupItemQueries(TNQuery &qm, TNUpdateSQL &update, TNKeyProvider &keys)
{
    qm.SetSQL(QStringLiteral("SELECT TMAN_ITEM_PK, TMAN_NOME, TMAN_UNIDADE_FK FROM TMAN_ITEM "
                             "WHERE TMAN_ITEM_PK = :PK"));
    qm.AddField(QStringLiteral("TMAN_ITEM_PK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TMAN_ITEM.TMAN_ITEM_PK"));
    qm.AddField(QStringLiteral("TMAN_NOME"), TNFieldType::String, 40)
        ->SetOrigin(QStringLiteral("TMAN_ITEM.TMAN_NOME"));
    qm.AddField(QStringLiteral("TMAN_UNIDADE_FK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TMAN_ITEM.TMAN_UNIDADE_FK"));
    update.InsertSQL =
        QStringLiteral("INSERT INTO tman_item (tman_item_pk, tman_nome, tman_unidade_fk) "
                       "VALUES (:TMAN_ITEM_PK, :TMAN_NOME, :TMAN_UNIDADE_FK)");
    update.ModifySQL = QStringLiteral("UPDATE tman_item SET tman_nome = :TMAN_NOME "
                                      "WHERE tman_item_pk = :OLD_TMAN_ITEM_PK");
    update.DeleteSQL =
        QStringLiteral("DELETE FROM tman_item WHERE tman_item_pk = :OLD_TMAN_ITEM_PK");
    keys.KeyList().Strings() = {QStringLiteral("0=TMAN_ITEM.TMAN_ITEM_PK")};
}

QWidget *recordClient(TTPLManForm &form)
{
    return form.FManScrollBox->widget();
}
QWidget *recordClient(TTPLManPageForm &form)
{
    return form.FScrollBox0->widget();
}
TNKeyProvider *keysOf(TTPLManForm &form)
{
    return form.FKeyInfo;
}
TNKeyProvider *keysOf(TTPLManPageForm &form)
{
    return form.FKM;
}

// The detail form of the paged tests: cached rows of tman_detalhe under the master's key.
struct DetailForm : TTPLDataForm, TTPLMasterKeysTarget
{
    TNQuery *FQD_;
    TNUpdateSQL update;
    TNQuery *master = nullptr;

    explicit DetailForm(QWidget *owner = nullptr) : TTPLDataForm(owner)
    {
        FQD_ = new TNQuery(nullptr,
                           QStringLiteral("SELECT TMAN_ITEM_FK, TMAN_VALOR FROM TMAN_DETALHE "
                                          "WHERE TMAN_ITEM_FK = :FK"),
                           this);
        FQD_->setObjectName(QStringLiteral("FQD_"));
        FQD_->SetCachedUpdates(true);
        update.InsertSQL = QStringLiteral("INSERT INTO tman_detalhe (tman_item_fk, tman_valor) "
                                          "VALUES (:TMAN_ITEM_FK, :TMAN_VALOR)");
        FQD_->SetUpdateObject(&update);
    }
    bool failCopy = false;
    void CopyMasterKeys() override
    {
        if (failCopy)
            throw std::runtime_error("detail refused the key");
        if (!FQD_->Active())
            return;
        const QVariant key = master->FieldByName(QStringLiteral("TMAN_ITEM_PK"))->Value();
        for (FQD_->First(); !FQD_->Eof(); FQD_->Next()) {
            FQD_->Edit();
            FQD_->FieldByName(QStringLiteral("TMAN_ITEM_FK"))->SetValue(key);
            FQD_->Post();
        }
    }
};

// A maintenance form over tman_item: a code search edit, the key and name record edits, a
// cached detail whose rows join the apply list, audit as object "ITEM" of module "TESTE".
template <class Base> struct ItemForm : Base
{
    TNEdit *EDT_CODIGO;
    TNDBEdit *EDT_PK;
    TNDBEdit *EDT_NOME;
    TNQuery *FQD_;
    TNUpdateSQL detailUpdate;
    DetailForm *detail = nullptr;
    bool unitScoped = false;
    int autoKeyMode = 1;
    bool checkDigit = false;
    std::function<void(const QString &key)> onKeyGenerated;
    int existenceChecks = 0;
    int searches = 0;

    explicit ItemForm(QWidget *owner = nullptr) : Base(owner)
    {
        this->setWindowTitle(QStringLiteral("Cadastro de Itens"));
        setupItemQueries(*this->FQM_, this->FUpdateQM, *keysOf(*this));
        EDT_CODIGO = new TNEdit(this->FSearchPanel);
        EDT_CODIGO->setObjectName(QStringLiteral("EDT_CODIGO"));
        this->FSearchPanel->layout()->addWidget(EDT_CODIGO);
        QWidget *record = recordClient(*this);
        EDT_PK = new TNDBEdit(record);
        EDT_PK->setObjectName(QStringLiteral("EDT_PK"));
        EDT_PK->SetDataSet(this->FQM_);
        EDT_PK->SetDataField(QStringLiteral("TMAN_ITEM_PK"));
        EDT_NOME = new TNDBEdit(record);
        EDT_NOME->setObjectName(QStringLiteral("EDT_NOME"));
        EDT_NOME->SetDataSet(this->FQM_);
        EDT_NOME->SetDataField(QStringLiteral("TMAN_NOME"));
        record->layout()->addWidget(EDT_PK);
        record->layout()->addWidget(EDT_NOME);
        this->FManEditUnit->SetDataSet(this->FQM_);
        this->FManEditUnit->SetDataField(QStringLiteral("TMAN_UNIDADE_FK"));

        FQD_ = new TNQuery(nullptr,
                           QStringLiteral("SELECT TMAN_VALOR FROM TMAN_DETALHE "
                                          "WHERE TMAN_ITEM_FK = :FK"),
                           this);
        FQD_->SetCachedUpdates(true);
        detailUpdate.InsertSQL =
            QStringLiteral("INSERT INTO tman_detalhe (tman_item_fk, tman_valor) "
                           "VALUES ((SELECT max(tman_item_pk) FROM tman_item), :TMAN_VALOR)");
        FQD_->SetUpdateObject(&detailUpdate);
        this->resize(600, 400);
    }
    void NFormCreate() override
    {
        this->Settings().UnitScoped = unitScoped;
        Base::NFormCreate();
        this->Settings().CheckDigit = checkDigit;
        this->Settings().AutoKeyMode = quint8(autoKeyMode);
        if constexpr (std::is_base_of_v<TTPLManPageForm, Base>) {
            this->CreateDetail(detail);
            detail->master = this->FQM_;
        } else {
            this->ApplyList().append(FQD_);
        }
    }
    void SearchRecord() override
    {
        ++searches;
        Base::SearchRecord();
        OpenQuery(*this->FQM_, EDT_CODIGO->Text().toInt());
    }
    void CheckRecordExists() override
    {
        ++existenceChecks;
        Base::CheckRecordExists();
    }
    bool GenerateKey(QString &key, QString &checkDigit) override
    {
        const bool ok = Base::GenerateKey(key, checkDigit);
        if (ok && onKeyGenerated)
            onKeyGenerated(key + checkDigit);
        return ok;
    }
    bool FillAuditInfo(TArchLogInfo &info) override
    {
        info.ObjectText = QStringLiteral("ITEM");
        info.Module = QStringLiteral("TESTE");
        return true;
    }
    // Opens the (closed) detail empty and caches one row.
    void addDetail(int value)
    {
        OpenQuery(*FQD_, -1);
        FQD_->Append();
        FQD_->FieldByName(QStringLiteral("TMAN_VALOR"))->SetValue(value);
        FQD_->Post();
    }
};

using ManItemForm = ItemForm<TTPLManForm>;
using SingleItemForm = ItemForm<TTPLManSingleForm>;
using PageItemForm = ItemForm<TTPLManPageForm>;

template <class Base> struct ScopedItemForm : ItemForm<Base>
{
    explicit ScopedItemForm(QWidget *owner = nullptr) : ItemForm<Base>(owner)
    {
        this->unitScoped = true;
    }
};

void showActive(QWidget &form)
{
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

class TemplateManForm : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ShellSql(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS tman_item (tman_item_pk integer PRIMARY KEY, "
            "tman_nome varchar(40), tman_unidade_fk integer);"
            "CREATE TABLE IF NOT EXISTS tman_detalhe (tman_item_fk integer NOT NULL "
            "REFERENCES tman_item, tman_valor integer CHECK (tman_valor > 0));"
            "CREATE TABLE IF NOT EXISTS tman_ref (tman_item_fk integer REFERENCES tman_item);"
            "GRANT INSERT, UPDATE, DELETE ON tman_item, tman_detalhe, tman_ref TO zemora_app;"
            "TRUNCATE tman_item, tman_detalhe, tman_ref, tsys_usuario_audit;"
            "INSERT INTO tman_item VALUES (1234, 'Primeiro', 1), (20, 'Usado', 1);"
            "INSERT INTO tman_ref VALUES (20);"));
    }
    template <class F> std::unique_ptr<F> newForm()
    {
        TNForm::InitializeInternalFormID(QStringLiteral("MG_TESTE_ITEM_"));
        std::unique_ptr<F> form(NewForm<F>());
        TNForm::InitializeInternalFormID(QString());
        return form;
    }
    template <class F = ManItemForm> std::unique_ptr<F> shownForm()
    {
        auto form = newForm<F>();
        showActive(*form);
        return form;
    }
    template <class F> static QString status(const F &form)
    {
        return form.FStatusValueLabel->text();
    }
    template <class F> void search(F &form, int code)
    {
        if (form.GetState() != 0)
            click(form.FSearchButton);
        showActive(form);
        form.EDT_CODIGO->setFocus();
        form.EDT_CODIGO->SetText(QString::number(code));
        QTest::keyClick(form.EDT_CODIGO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QString lastAudit() const
    {
        return ShellValue(QStringLiteral(
            "SELECT tsys_tipo || ',' || tsys_codigo || ',' || tsys_objeto || ',' || tsys_modulo "
            "|| ',' || tsys_instancia FROM tsys_usuario_audit ORDER BY tsys_data_hora DESC, "
            "ctid DESC LIMIT 1"));
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;
        return list;
    }
};
} // namespace

TEST_F(TemplateManForm, InsertEditDeleteRoadWithCheckDigitAndAudit)
{
    // The check-digit setting is set by the form after the inherited create handler.
    struct DigitForm : ManItemForm
    {
        using ManItemForm::ManItemForm;
        void NFormCreate() override
        {
            checkDigit = true;
            ManItemForm::NFormCreate();
        }
    };
    auto f = newForm<DigitForm>();
    showActive(*f);
    ShellSql(QStringLiteral("DELETE FROM tman_ref; DELETE FROM tman_item WHERE tman_item_pk = 20"));
    EXPECT_EQ(status(*f), QStringLiteral("Pesquisando"));

    click(f->FNewButton);
    EXPECT_EQ(status(*f), QStringLiteral("Incluindo"));
    EXPECT_FALSE(f->EDT_PK->isEnabled()) << "the generated key is not typed";
    EXPECT_TRUE(f->EDT_NOME->isEnabled());
    f->EDT_NOME->setFocus();
    QTest::keyClicks(f->EDT_NOME, QStringLiteral("Novo item"));
    presenter->answer(QStringLiteral("Sim"));
    click(f->FApplyButton); // the focus stays in the name edit: its text is still pending
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Os dados estão corretos?")});
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1241")),
        QStringLiteral("Novo item"));
    EXPECT_EQ(lastAudit(), QStringLiteral("I,1241,ITEM,TESTE,Cadastro de Itens"));
    EXPECT_EQ(status(*f), QStringLiteral("Consultando"));

    click(f->FEditButton);
    EXPECT_EQ(status(*f), QStringLiteral("Editando"));
    EXPECT_FALSE(f->EDT_PK->isEnabled());
    f->EDT_NOME->setFocus();
    f->EDT_NOME->selectAll();
    QTest::keyClicks(f->EDT_NOME, QStringLiteral("Alterado"));
    presenter->answer(QStringLiteral("Sim"));
    click(f->FApplyButton);
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1241")),
        QStringLiteral("Alterado"));
    EXPECT_EQ(lastAudit(), QStringLiteral("A,1241,ITEM,TESTE,Cadastro de Itens"));
    EXPECT_EQ(status(*f), QStringLiteral("Consultando"));
    EXPECT_TRUE(f->EDT_PK->isEnabled()) << "browse enables the key edits again";

    presenter->answer(QStringLiteral("Sim"));
    click(f->FDeleteButton);
    EXPECT_EQ(presenter->records().last().text, QStringLiteral("Confirmar a exclusão?"));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT count(*) FROM tman_item WHERE tman_item_pk = 1241")),
        QStringLiteral("0"));
    EXPECT_EQ(lastAudit(), QStringLiteral("E,1241,ITEM,TESTE,Cadastro de Itens"));
    EXPECT_EQ(status(*f), QStringLiteral("Pesquisando"));
}

TEST_F(TemplateManForm, FailedApplyKeepsTypedValuesAndRetriesWithoutExistenceCheck)
{
    auto form = shownForm();
    click(form->FNewButton);
    form->EDT_NOME->setFocus();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Com detalhe"));
    form->addDetail(-1); // violates the detail's check constraint
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tman_item")), QStringLiteral("2"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tman_detalhe")), QStringLiteral("0"));
    EXPECT_EQ(status(*form), QStringLiteral("Editando"));
    EXPECT_EQ(form->FQM_->FieldByName(QStringLiteral("TMAN_NOME"))->AsString(),
              QStringLiteral("Com detalhe"));
    EXPECT_EQ(presenter->records().size(), 2) << "the question and the database error";
    EXPECT_EQ(lastAudit(), QString()) << "nothing audited";

    form->FQD_->Edit();
    form->FQD_->FieldByName(QStringLiteral("TMAN_VALOR"))->SetValue(5);
    form->FQD_->Post();
    const int checks = form->existenceChecks;
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(form->existenceChecks, checks) << "the second apply runs no existence check";
    EXPECT_FALSE(texts().contains(SEmpty));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1235")),
        QStringLiteral("Com detalhe"));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_item_fk || ':' || tman_valor FROM tman_detalhe")),
        QStringLiteral("1235:5"));
    EXPECT_EQ(lastAudit(), QStringLiteral("I,1235,ITEM,TESTE,Cadastro de Itens"));
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
}

TEST_F(TemplateManForm, RetryAfterAnotherUserTookTheKeyGeneratesAFreshOne)
{
    auto form = shownForm();
    int generated = 0;
    form->onKeyGenerated = [&](const QString &key) {
        if (++generated == 1) // another connection takes the key first
            ShellSql(QStringLiteral("INSERT INTO tman_item VALUES (%1, 'Outro', 1)").arg(key));
    };
    click(form->FNewButton);
    form->EDT_NOME->setFocus();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Meu"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(*form), QStringLiteral("Editando"));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1235")),
        QStringLiteral("Outro"));

    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(generated, 2);
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1236")),
        QStringLiteral("Meu"));
    EXPECT_EQ(lastAudit(), QStringLiteral("I,1236,ITEM,TESTE,Cadastro de Itens"));
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
}

TEST_F(TemplateManForm, DeleteOfAReferencedRowAndEditOfAVanishedRow)
{
    auto form = shownForm();
    search(*form, 20);
    ASSERT_EQ(status(*form), QStringLiteral("Consultando"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(texts().last(), SCannotDelete);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tman_item WHERE tman_item_pk = 20")),
              QStringLiteral("1"));
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
    EXPECT_EQ(form->EDT_NOME->Text(), QStringLiteral("Usado"));
    EXPECT_EQ(lastAudit(), QString());

    search(*form, 1234);
    ASSERT_EQ(form->EDT_NOME->Text(), QStringLiteral("Primeiro"));
    ShellSql(QStringLiteral("DELETE FROM tman_item WHERE tman_item_pk = 1234"));
    for (TNSpeedButton *button : {form->FEditButton, form->FDeleteButton}) {
        const qsizetype shown = presenter->records().size();
        presenter->answer(QStringLiteral("Sim"));
        click(button);
        EXPECT_EQ(texts().last(), SEmpty) << button->objectName().toStdString();
        EXPECT_EQ(presenter->records().last().header, QStringLiteral("INFORMAÇÃO"));
        EXPECT_EQ(presenter->records().size(), shown + (button == form->FDeleteButton ? 2 : 1));
        EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
        EXPECT_EQ(form->FQM_->State(), TNDataSetState::Browse);
    }
}

TEST_F(TemplateManForm, SearchButtonAfterAnEnterSearchOpensTheSearchPanelOnly)
{
    // The record panel is hidden under the focus: the focus passing the search strip is no search.
    auto man = shownForm<ManItemForm>();
    auto page = shownForm<PageItemForm>();
    auto check = [this](auto &form) {
        search(form, 1234);
        ASSERT_EQ(status(form), QStringLiteral("Consultando"));
        ASSERT_EQ(form.searches, 1);
        showActive(form);
        form.EDT_NOME->setFocus();
        click(form.FSearchButton);
        EXPECT_EQ(form.searches, 1);
        EXPECT_EQ(status(form), QStringLiteral("Pesquisando"));
        EXPECT_FALSE(form.FQM_->Active());
        EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('/')).toStdString();
    };
    check(*man);
    check(*page);
}

// The search panel: each caption right above its edit, at the top of the panel. "&Novo" moves
// the focus out of an empty required search edit the form left without an exit rule of its own,
// and validates nothing on the way.
TEST_F(TemplateManForm, SearchCaptionAboveItsEditAndNewValidatesNothing)
{
    auto man = newForm<ManItemForm>();
    auto page = newForm<PageItemForm>();
    auto check = [this](auto &form) {
        auto *column = static_cast<QBoxLayout *>(form.FSearchPanel->layout());
        auto *caption = new QLabel(QStringLiteral("Informar Item"), form.FSearchPanel);
        column->insertWidget(column->indexOf(form.EDT_CODIGO), caption);
        form.EDT_CODIGO->OnValidate = [&form](QWidget *s) { form.TPLForceValidateEmpty(s); };
        form.resize(600, 500);
        showActive(form);
        const int gap = form.EDT_CODIGO->y() - (caption->y() + caption->height());
        EXPECT_GE(gap, 0);
        EXPECT_LE(gap, column->spacing() + 4);
        EXPECT_LE(form.EDT_CODIGO->geometry().bottom(), column->sizeHint().height());

        form.EDT_CODIGO->setFocus();
        const qsizetype shown = texts().size();
        click(form.FNewButton);
        EXPECT_EQ(status(form), QStringLiteral("Incluindo"));
        EXPECT_EQ(texts().mid(shown), QStringList());
        EXPECT_EQ(QApplication::focusWidget(), form.EDT_NOME) << "the key is generated";
    };
    {
        SCOPED_TRACE("single panel");
        check(*man);
    }
    {
        SCOPED_TRACE("paged");
        check(*page);
    }
}

TEST_F(TemplateManForm, ButtonsFollowStateAndPermissionMask)
{
    struct Case
    {
        quint8 mask;
        // search state: New; browse: Search, New, Edit, Delete
        bool newInSearch, browse[4];
    };
    for (const Case c :
         {Case{0, false, {true, false, false, false}}, Case{1, true, {true, true, false, false}},
          Case{7, true, {true, true, true, true}}}) {
        SCOPED_TRACE(c.mask);
        auto form = shownForm();
        form->Settings().PermissionMask = c.mask;
        form->UpdateButtons();
        const QList<TNSpeedButton *> all{form->FSearchButton, form->FNewButton,
                                         form->FEditButton,   form->FDeleteButton,
                                         form->FCancelButton, form->FApplyButton};
        for (TNSpeedButton *b : all)
            EXPECT_EQ(b->isEnabled(), b == form->FNewButton && c.newInSearch)
                << b->objectName().toStdString();
        search(*form, 1234);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(all[i]->isEnabled(), i < 4 && c.browse[i])
                << all[i]->objectName().toStdString();
        form->ExecuteAction(3);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(all[i]->isEnabled(), i >= 4) << all[i]->objectName().toStdString();
    }
}

TEST_F(TemplateManForm, CancelAndNoAnswers)
{
    auto form = shownForm();
    // Cancel of an insert begun in search mode: back to search.
    click(form->FNewButton);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(texts().last(), QStringLiteral("Esta transação será cancelada. Deseja continuar?"));
    EXPECT_EQ(status(*form), QStringLiteral("Pesquisando"));

    // Cancel of an edit: back to browse, the typed value dropped.
    search(*form, 1234);
    click(form->FEditButton);
    form->EDT_NOME->setFocus();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("X"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
    EXPECT_EQ(form->EDT_NOME->Text(), QStringLiteral("Primeiro"));

    // "Não" to delete, to cancel and to apply: nothing changes.
    presenter->answer(QStringLiteral("Não"));
    click(form->FDeleteButton);
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tman_item")), QStringLiteral("2"));
    click(form->FEditButton);
    form->EDT_NOME->setFocus();
    form->EDT_NOME->selectAll();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Novo"));
    for (TNSpeedButton *button : {form->FCancelButton, form->FApplyButton}) {
        presenter->answer(QStringLiteral("Não"));
        click(button);
        EXPECT_EQ(status(*form), QStringLiteral("Editando"));
        EXPECT_EQ(form->focusWidget(), form->EDT_NOME) << button->objectName().toStdString();
        EXPECT_EQ(form->EDT_NOME->Text(), QStringLiteral("Novo"));
    }
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1234")),
        QStringLiteral("Primeiro"));
    EXPECT_EQ(presenter->records().last().buttons,
              (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
}

TEST_F(TemplateManForm, StatusStripEnterAndCloseRequests)
{
    auto form = shownForm();
    search(*form, 1234);
    // Browse: Enter from the last record edit reaches the status strip, which hands the focus
    // to the first record edit.
    form->EDT_NOME->setFocus();
    QTest::keyClick(form->EDT_NOME, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->EDT_PK->hasFocus());
    EXPECT_TRUE(presenter->records().isEmpty());

    // Edit: the same Enter applies.
    click(form->FEditButton);
    form->EDT_NOME->setFocus();
    form->EDT_NOME->selectAll();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Pelo Enter"));
    presenter->answer(QStringLiteral("Sim"));
    QTest::keyClick(form->EDT_NOME, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Os dados estão corretos?")});
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1234")),
        QStringLiteral("Pelo Enter"));

    // Close requests: browse goes back to search; edit asks to cancel; search closes.
    bool canClose = true;
    form->QueryClose(form.get(), canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(status(*form), QStringLiteral("Pesquisando"));
    search(*form, 1234);
    click(form->FEditButton);
    presenter->answer(QStringLiteral("Não"));
    canClose = true;
    form->QueryClose(form.get(), canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(texts().last(), QStringLiteral("Esta transação será cancelada. Deseja continuar?"));
    EXPECT_EQ(status(*form), QStringLiteral("Editando"));
    presenter->answer(QStringLiteral("Sim"));
    form->QueryClose(form.get(), canClose);
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
    form->ExecuteAction(1);
    canClose = false;
    form->QueryClose(form.get(), canClose);
    EXPECT_TRUE(canClose);
}

TEST_F(TemplateManForm, PagedMasterAndCachedDetailsInOneTransaction)
{
    auto form = shownForm<PageItemForm>();
    ASSERT_NE(form->detail, nullptr);
    EXPECT_EQ(form->ApplyList(), (QList<TNQuery *>{form->FQM_, form->detail->FQD_}));
    EXPECT_EQ(form->FPageControl->tabText(0), QStringLiteral(" Informações Gerais"));
    EXPECT_EQ(status(*form), QStringLiteral("Pesquisando"));
    click(form->FNewButton);
    EXPECT_EQ(status(*form), QStringLiteral("Incluindo"));
    EXPECT_FALSE(form->EDT_PK->isEnabled());
    form->EDT_NOME->setFocus();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Mestre"));
    TNQuery *qd = form->detail->FQD_;
    OpenQuery(*qd, -1);
    for (int value : {7, 8}) {
        qd->Append();
        qd->FieldByName(QStringLiteral("TMAN_VALOR"))->SetValue(value);
        qd->Post();
    }
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("CONFIRMAR"));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1235")),
        QStringLiteral("Mestre"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tman_item_fk || ':' || tman_valor, ',' "
                                        "ORDER BY tman_valor) FROM tman_detalhe")),
              QStringLiteral("1235:7,1235:8"));
    EXPECT_EQ(lastAudit(), QStringLiteral("I,1235,ITEM,TESTE,Cadastro de Itens"));
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
    EXPECT_FALSE(qd->Active()) << "details closed after the apply";
}

TEST_F(TemplateManForm, PagedSinglePageEnterAndPaging)
{
    auto form = shownForm<PageItemForm>();
    form->EDT_NOME->OnValidate = [f = form.get()](QWidget *s) { f->TPLForceValidateEmpty(s); };
    auto pagingOff = [&] {
        return !form->FPrevButton->isEnabled() && !form->FNextButton->isEnabled();
    };
    EXPECT_TRUE(pagingOff());
    search(*form, 1234);
    ASSERT_EQ(status(*form), QStringLiteral("Consultando"));
    EXPECT_TRUE(pagingOff());

    // Browse: Enter on the last field returns to the first edit.
    form->EDT_NOME->setFocus();
    QTest::keyClick(form->EDT_NOME, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->EDT_PK->hasFocus());
    EXPECT_TRUE(presenter->records().isEmpty());

    // Edit: a failed validation of the last field does nothing more.
    click(form->FEditButton);
    EXPECT_TRUE(pagingOff());
    showActive(*form);
    form->EDT_NOME->setFocus();
    form->EDT_NOME->selectAll();
    QTest::keyClick(form->EDT_NOME, Qt::Key_Delete);
    QTest::keyClick(form->EDT_NOME, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("O preenchimento deste campo é obrigatório.")});
    EXPECT_EQ(status(*form), QStringLiteral("Editando"));

    // Edit: Enter on the last field applies.
    showActive(*form);
    form->EDT_NOME->setFocus();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Pelo Enter"));
    presenter->answer(QStringLiteral("Sim"));
    QTest::keyClick(form->EDT_NOME, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().last(), QStringLiteral("Os dados estão corretos?"));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1234")),
        QStringLiteral("Pelo Enter"));
    EXPECT_EQ(status(*form), QStringLiteral("Consultando"));
    EXPECT_EQ(lastAudit(), QStringLiteral("A,1234,ITEM,TESTE,Cadastro de Itens"));
}

TEST_F(TemplateManForm, DifferencesBetweenTheSinglePanelAndThePagedTemplates)
{
    MakeShellUser(701, QStringLiteral("teste2"), {1, 2});
    ASSERT_TRUE(LoginAs(701, 1));
    // Unit-scoped form, New from search: what the unit field got and whether the key edit was
    // enabled; Cancel back to search: what the search kept in FEditUnit.
    auto road = [&](auto form, int autoKeyMode) {
        form->Settings().AutoKeyMode = quint8(autoKeyMode);
        showActive(*form);
        EXPECT_TRUE(form->FUnitPanel->isVisibleTo(form.get())) << "multi-unit user";
        click(form->FNewButton);
        const QString unit = form->FQM_->FieldByName(QStringLiteral("TMAN_UNIDADE_FK"))->AsString();
        const bool keyEnabled = form->EDT_PK->isEnabled();
        form->FEditUnit->SetText(QStringLiteral("1"));
        presenter->answer(QStringLiteral("Sim"));
        click(form->FCancelButton);
        EXPECT_EQ(status(*form), QStringLiteral("Pesquisando"));
        return QStringLiteral("%1|%2|%3|%4")
            .arg(unit, keyEnabled ? QStringLiteral("on") : QStringLiteral("off"),
                 form->FEditUnit->Text(), presenter->records().last().header);
    };
    struct Case
    {
        const char *form;
        int autoKeyMode;
        // unit field after insert | key edit on insert | FEditUnit after search | header of the
        // cancel question
        QString expected;
    };
    for (const Case &c : {Case{"TTPLManForm", 1, QStringLiteral("1|off|1|ATENÇÃO")},
                          Case{"TTPLManForm", 0, QStringLiteral("1|on|1|ATENÇÃO")},
                          Case{"TTPLManPageForm", 1, QStringLiteral("|off||CONFIRMAR")},
                          Case{"TTPLManPageForm", 0, QStringLiteral("|on||CONFIRMAR")}}) {
        SCOPED_TRACE(std::string(c.form) + " " + std::to_string(c.autoKeyMode));
        const QString result =
            QLatin1String(c.form) == QLatin1String("TTPLManForm")
                ? road(newForm<ScopedItemForm<TTPLManForm>>(), c.autoKeyMode)
                : road(newForm<ScopedItemForm<TTPLManPageForm>>(), c.autoKeyMode);
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(TemplateManForm, PagedRequiredLocalParametersOpenTheCustomPanel)
{
    struct ParamForm : PageItemForm
    {
        TNEdit *EDT_PARAM;
        explicit ParamForm(QWidget *owner = nullptr) : PageItemForm(owner)
        {
            EDT_PARAM = new TNEdit(FCusScrollBox->widget());
            EDT_PARAM->setObjectName(QStringLiteral("EDT_PARAM"));
            FCusScrollBox->widget()->layout()->addWidget(EDT_PARAM);
        }
        void NFormCreate() override
        {
            LocalParams = true;
            PageItemForm::NFormCreate();
        }
        void AfterCreate() override { RegisterLocalParams({EDT_PARAM}); }
    };
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_prefs"));
    auto form = newForm<ParamForm>();
    EXPECT_TRUE(form->HasLocalParams());
    EXPECT_EQ(form->CurrentPanel(), 2);
    EXPECT_FALSE(form->FCustomPanel->isHidden());
    EXPECT_TRUE(form->FSearchPanel->isHidden());
    ASSERT_EQ(presenter->records().size(), 1);
    EXPECT_TRUE(texts().last().startsWith(QStringLiteral(
        "É necessário que você forneça os parâmetros locais (F4) para \"Cadastro de Itens\". ")))
        << texts().last().toStdString();
    EXPECT_TRUE(texts().last().contains(QStringLiteral("\n\n ATENÇÃO: Caso não saiba")));
    TInstanceUserInfo info;
    form->GetInstanceUserInfo(info);
    EXPECT_EQ(presenter->records().last().header, info.UserName);
    for (TNSpeedButton *b : {form->FNewButton, form->FSearchButton})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // A close request on the custom panel is refused and goes back to the previous panel.
    bool canClose = true;
    form->QueryClose(form.get(), canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(form->CurrentPanel(), 0);
    EXPECT_FALSE(form->FSearchPanel->isHidden());
    EXPECT_TRUE(form->FNewButton->isEnabled());
}

TEST_F(TemplateManForm, PagedTwoPagesEnterMovesOnAndPageValidationShowsItsPage)
{
    struct TwoPageForm : PageItemForm
    {
        TNEdit *EDT_EXTRA;
        explicit TwoPageForm(QWidget *owner = nullptr) : PageItemForm(owner)
        {
            auto *box = new QScrollArea;
            box->setWidgetResizable(true);
            auto *client = new QWidget;
            client->setLayout(new QVBoxLayout);
            EDT_EXTRA = new TNEdit(client);
            EDT_EXTRA->setObjectName(QStringLiteral("EDT_EXTRA"));
            client->layout()->addWidget(EDT_EXTRA);
            box->setWidget(client);
            FPageControl->addTab(box, QStringLiteral("Outros"));
            BindScrollBoxExit(box);
        }
        void ValidatePage(TNQuery *dataSet, int pageIndex) override
        {
            if (pageIndex == 0 && dataSet->FieldByName(QStringLiteral("TMAN_NOME"))->AsString() ==
                                      QLatin1String("ruim"))
                FailValidation(EDT_NOME, QStringLiteral("Nome inválido"), SConfirmHeader);
        }
    };
    auto form = shownForm<TwoPageForm>();
    EXPECT_FALSE(form->FPrevButton->isEnabled());
    search(*form, 1234);
    EXPECT_TRUE(form->FPrevButton->isEnabled());
    EXPECT_TRUE(form->FNextButton->isEnabled());
    click(form->FNextButton);
    EXPECT_EQ(form->FPageControl->currentIndex(), 1);
    click(form->FNextButton); // nothing past the last page
    EXPECT_EQ(form->FPageControl->currentIndex(), 1);
    click(form->FPrevButton);
    EXPECT_EQ(form->FPageControl->currentIndex(), 0);

    click(form->FEditButton);
    showActive(*form);
    form->EDT_NOME->setFocus();
    form->EDT_NOME->selectAll();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("ruim"));
    QTest::keyClick(form->EDT_NOME, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->FPageControl->currentIndex(), 1) << "Enter on the page's last field";
    EXPECT_TRUE(form->EDT_EXTRA->hasFocus());
    EXPECT_TRUE(presenter->records().isEmpty());

    // Enter leaving the last page applies; the check of page 0 fails there.
    QTest::keyClick(form->EDT_EXTRA, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Nome inválido")});
    EXPECT_EQ(form->FPageControl->currentIndex(), 0);
    EXPECT_EQ(form->focusWidget(), form->EDT_NOME);
    EXPECT_EQ(status(*form), QStringLiteral("Editando"));
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 1234")),
        QStringLiteral("Primeiro"));
}

TEST_F(TemplateManForm, PagedLocalParametersSavedWithF4)
{
    struct ParamForm : PageItemForm
    {
        TNEdit *EDT_PARAM;
        bool refuse = false;
        explicit ParamForm(QWidget *owner = nullptr) : PageItemForm(owner)
        {
            EDT_PARAM = new TNEdit(FCusScrollBox->widget());
            EDT_PARAM->setObjectName(QStringLiteral("EDT_PARAM"));
            FCusScrollBox->widget()->layout()->addWidget(EDT_PARAM);
        }
        void NFormCreate() override
        {
            LocalParams = true;
            PageItemForm::NFormCreate();
        }
        void AfterCreate() override { RegisterLocalParams({EDT_PARAM}); }
        void BeforeSaveParams() override
        {
            if (refuse)
                FailValidation(EDT_PARAM, QStringLiteral("Parâmetro inválido"), SConfirmHeader);
        }
    };
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_prefs"));
    auto form = newForm<ParamForm>();
    form->SetModal(true); // F4 reaches a form of its own window when it runs modally
    showActive(*form);
    ASSERT_EQ(form->CurrentPanel(), 2);
    form->EDT_PARAM->setFocus();
    QTest::keyClicks(form->EDT_PARAM, QStringLiteral("42"));
    presenter->answer(QStringLiteral("Sim"));
    QTest::keyClick(form->EDT_PARAM, Qt::Key_F4);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().last(),
              QStringLiteral("Um ou mais parâmetros foram alterados. Deseja salvar agora ?"));
    EXPECT_EQ(form->CurrentPanel(), 0);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_prefs")),
              QStringLiteral("1"));

    // A save that fails keeps the custom panel.
    showActive(*form);
    QTest::keyClick(form->focusWidget(), Qt::Key_F4);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->CurrentPanel(), 2);
    form->refuse = true;
    form->EDT_PARAM->setFocus();
    QTest::keyClicks(form->EDT_PARAM, QStringLiteral("7"));
    QTest::keyClick(form->EDT_PARAM, Qt::Key_F4);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().last(), QStringLiteral("Parâmetro inválido"));
    EXPECT_EQ(form->CurrentPanel(), 2);

    // Stored values: a new form opens on the search panel with them.
    form.reset();
    presenter = std::make_unique<Zemora::ScriptedPresenter>();
    auto again = newForm<ParamForm>();
    EXPECT_EQ(again->CurrentPanel(), 0);
    EXPECT_EQ(again->EDT_PARAM->Text(), QStringLiteral("42"));
    EXPECT_TRUE(presenter->records().isEmpty());
}

TEST_F(TemplateManForm, KeyRulesOnInsert)
{
    // A failed key generation refuses the post: the insert stays open.
    struct NoKeyForm : ManItemForm
    {
        using ManItemForm::ManItemForm;
        bool GenerateKey(QString &, QString &) override { return false; }
    };
    auto form = shownForm<NoKeyForm>();
    click(form->FNewButton);
    form->EDT_NOME->setFocus();
    QTest::keyClicks(form->EDT_NOME, QStringLiteral("Sem chave"));
    // The name edit is left for another control: the error goes back to the remembered edit.
    auto *other = new TNEdit(recordClient(*form));
    recordClient(*form)->layout()->addWidget(other);
    other->show();
    other->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(other->hasFocus());
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Erro ao criar sequencia"));
    EXPECT_EQ(QApplication::focusWidget(), form->EDT_NOME);
    EXPECT_EQ(status(*form), QStringLiteral("Incluindo"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tman_item")), QStringLiteral("2"));

    // Auto-key mode 2: a refused custom key aborts the post silently.
    struct CustomKeyForm : PageItemForm
    {
        using PageItemForm::PageItemForm;
        int asked = 0;
        bool ValidateCustomKey(bool, TNQuery *) override { return ++asked > 1; }
    };
    auto page = newForm<CustomKeyForm>();
    page->Settings().AutoKeyMode = 2;
    showActive(*page);
    click(page->FNewButton);
    EXPECT_FALSE(page->EDT_PK->isEnabled());
    page->FQM_->FieldByName(QStringLiteral("TMAN_ITEM_PK"))->SetValue(77);
    page->FQM_->FieldByName(QStringLiteral("TMAN_NOME"))->SetValue(QStringLiteral("Própria"));
    const qsizetype shown = presenter->records().size();
    presenter->answer(QStringLiteral("Sim"));
    click(page->FApplyButton);
    EXPECT_EQ(presenter->records().size(), shown + 1) << "only the question";
    EXPECT_EQ(status(*page), QStringLiteral("Incluindo"));
    presenter->answer(QStringLiteral("Sim"));
    click(page->FApplyButton);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tman_nome FROM tman_item WHERE tman_item_pk = 77")),
              QStringLiteral("Própria"));

    // A single-unit user: no unit panels; the paged form fills the unit on insert when
    // unit-scoped.
    auto scoped = newForm<ScopedItemForm<TTPLManPageForm>>();
    showActive(*scoped);
    EXPECT_FALSE(scoped->FUnitPanel->isVisibleTo(scoped.get()));
    EXPECT_FALSE(scoped->FManUnitPanel->isVisibleTo(scoped.get()));
    EXPECT_EQ(scoped->FEditUnit->Text(), QStringLiteral("1"));
    click(scoped->FNewButton);
    EXPECT_EQ(scoped->FQM_->FieldByName(QStringLiteral("TMAN_UNIDADE_FK"))->AsString(),
              QStringLiteral("1"));
}

TEST_F(TemplateManForm, ScrollKeysMoveTheRecordPanel)
{
    struct TallForm : ManItemForm
    {
        explicit TallForm(QWidget *owner = nullptr) : ManItemForm(owner)
        {
            auto *filler = new QWidget(FManScrollBox->widget());
            filler->setMinimumHeight(2000);
            FManScrollBox->widget()->layout()->addWidget(filler);
        }
    };
    auto form = shownForm<TallForm>();
    search(*form, 1234);
    QScrollBar *bar = form->FManScrollBox->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 20);
    form->EDT_NOME->setFocus();
    QTest::keyClick(form->EDT_NOME, Qt::Key_PageDown);
    QTest::keyClick(form->EDT_NOME, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 16);
    QTest::keyClick(form->EDT_NOME, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 8);
    QTest::keyClick(form->EDT_NOME, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(form->EDT_NOME->hasFocus()) << "Ctrl+Home scrolls without moving the focus";
}
