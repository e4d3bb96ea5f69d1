/*
 * Builds small working maintenance forms over test tables and drives them with simulated clicks
 * and keys. A test takes a form from the fixture, moves it through search, insert, edit and
 * delete, then compares the status text, the recorded messages and the stored rows. One form
 * template serves the single-panel and the paged bases, with overloads hiding their different
 * member names. The fixture's set-up has to run first, since the expected keys and refusals depend
 * on the rows it stores.
 */
#pragma once

// The maintenance templates' test forms over tman_item and their fixture, shared by the
// single-panel and the paged tests.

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

// gtest finds this printer through the namespace of QString, the global one, so it has to stay
// outside ManFormTests.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// One fixture class for both test units (gtest requires it): a named namespace, not an
// anonymous one.
namespace ManFormTests {
// Tests compare this with the shown message for equality, so it must match to the letter.
const QString SEmpty = QStringLiteral("Este registro não existe mais no servidor. Os dados podem "
                                      "ter sido excluídos por outro usuário ou processo.");
const QString SCannotDelete =
    QStringLiteral("Este registro já está sendo usado pelo sistema e não pode ser excluído.");

// The record query, update statements, key and a cached detail of the test table tman_item.
inline void setupItemQueries(TNQuery &qm, TNUpdateSQL &update, TNKeyProvider &keys)
{
    qm.SetSQL(QStringLiteral("SELECT TMAN_ITEM_PK, TMAN_NOME, TMAN_UNIDADE_FK FROM TMAN_ITEM "
                             "WHERE TMAN_ITEM_PK = :PK"));
    // The key list below names this same origin, so the two texts have to change together.
    qm.AddField(QStringLiteral("TMAN_ITEM_PK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TMAN_ITEM.TMAN_ITEM_PK"));
    qm.AddField(QStringLiteral("TMAN_NOME"), TNFieldType::String, 40)
        ->SetOrigin(QStringLiteral("TMAN_ITEM.TMAN_NOME"));
    qm.AddField(QStringLiteral("TMAN_UNIDADE_FK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TMAN_ITEM.TMAN_UNIDADE_FK"));
    update.InsertSQL =
        QStringLiteral("INSERT INTO tman_item (tman_item_pk, tman_nome, tman_unidade_fk) "
                       "VALUES (:TMAN_ITEM_PK, :TMAN_NOME, :TMAN_UNIDADE_FK)");
    // Only the name is written, and the row is found by the key it had before the edit; a changed
    // unit is not stored by this statement.
    update.ModifySQL = QStringLiteral("UPDATE tman_item SET tman_nome = :TMAN_NOME "
                                      "WHERE tman_item_pk = :OLD_TMAN_ITEM_PK");
    update.DeleteSQL =
        QStringLiteral("DELETE FROM tman_item WHERE tman_item_pk = :OLD_TMAN_ITEM_PK");
    keys.KeyList().Strings() = {QStringLiteral("0=TMAN_ITEM.TMAN_ITEM_PK")};
}

// Overloads on the base form let ItemForm and the tests reach the record's container without
// knowing which base they have.
inline QWidget *recordClient(TTPLManForm &form)
{
    return form.FManScrollBox->widget();
}
inline QWidget *recordClient(TTPLManPageForm &form)
{
    return form.FScrollBox0->widget();
}
inline TNKeyProvider *keysOf(TTPLManForm &form)
{
    return form.FKeyInfo;
}
inline TNKeyProvider *keysOf(TTPLManPageForm &form)
{
    return form.FKM;
}

// The detail form of the paged tests: cached rows of tman_detalhe under the master's key.
struct DetailForm : TTPLDataForm, TTPLMasterKeysTarget
{
    TNQuery *FQD_;
    TNUpdateSQL update;
    // Set by ItemForm::NFormCreate once the detail exists; it must be set before keys are copied
    // into an open detail.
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
    // Makes the key copy throw before any row is touched, to play a detail that fails during a
    // save.
    bool failCopy = false;
    // Writes the master's current key over the foreign key of each cached row: with master key
    // 1235 and two rows, both end with 1235. The master's key must therefore be settled before
    // this runs. The walk leaves the query at its end, not on the row it started from.
    void CopyMasterKeys() override
    {
        if (failCopy)
            throw std::runtime_error("detail refused the key");
        // A closed detail has no rows to change, and leaving here also means the master is not
        // needed.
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
    // Stays null on the single-panel forms; on the paged form CreateDetail fills it.
    DetailForm *detail = nullptr;
    bool unitScoped = false;
    // With 1 an insert draws its key through GenerateKey; a test that supplies its own key sets
    // mode 2 on the form's settings.
    int autoKeyMode = 1;
    bool checkDigit = false;
    // Runs after the key is drawn and before the row is stored, so a test can insert a rival row
    // with that key in between.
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
        // Qt's default tab order follows creation order, so the key edit comes before the name
        // edit. The Enter tests count on the name being the record's last edit.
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
        // The item's key is looked up as the highest one, so the item must be stored before this
        // row. With 1234 already there, a new item gets 1235 and the detail row points to 1235.
        detailUpdate.InsertSQL =
            QStringLiteral("INSERT INTO tman_detalhe (tman_item_fk, tman_valor) "
                           "VALUES ((SELECT max(tman_item_pk) FROM tman_item), :TMAN_VALOR)");
        FQD_->SetUpdateObject(&detailUpdate);
        this->resize(600, 400);
    }
    // A virtual call made while the base is being constructed would not reach this override, so
    // the flags set in constructors take effect only because this runs afterwards.
    void NFormCreate() override
    {
        // Set ahead of the inherited handler so that it already runs with the unit scope in place;
        // the key settings follow it.
        this->Settings().UnitScoped = unitScoped;
        Base::NFormCreate();
        this->Settings().CheckDigit = checkDigit;
        this->Settings().AutoKeyMode = quint8(autoKeyMode);
        // The branch not taken is never instantiated, so a base without CreateDetail still
        // compiles.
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
        // Text that is no int converts to 0: 123456789012345 overflows and searches key 0, which
        // no row of the set-up holds.
        OpenQuery(*this->FQM_, EDT_CODIGO->Text().toInt());
    }
    void CheckRecordExists() override
    {
        ++existenceChecks;
        Base::CheckRecordExists();
    }
    bool GenerateKey(QString &key, QString &checkDigit) override
    {
        // The hook gets key and digit joined as text, not added: 124 with digit 1 arrives as 1241.
        // A failed generation does not call it.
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
        // No row of the set-up has key -1, so the query opens empty. The value is not checked
        // here: -1 is cached and refused by the table's constraint only when saved.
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
    // The flag is set in the constructor because NFormCreate reads it later.
    explicit ScopedItemForm(QWidget *owner = nullptr) : ItemForm<Base>(owner)
    {
        this->unitScoped = true;
    }
};

// A widget reports focus only in the active window, so the form is activated explicitly and the
// pending events are run before the test goes on.
inline void showActive(QWidget &form)
{
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

// An answer to a question the button raises has to be queued on the presenter before this call, as
// the dialog comes up during the click.
inline void click(QAbstractButton *button)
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
        // The tables outlast a test, so they are emptied and refilled each time. PostgreSQL
        // truncates a referenced table only together with those referring to it, hence the single
        // TRUNCATE. Row 20 is referenced and so cannot be deleted; 1234 is the highest key, making
        // 1235 the next one without a check digit. Emptying the audit table lets an empty
        // lastAudit mean that nothing was audited.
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
        // The id is set through a static call, so it is there while the form is built and cleared
        // afterwards, keeping it from the next form.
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
        // State 0 is search. From browse the search button leads back there first; it is disabled
        // during an insert or edit, so call this only from search or browse.
        if (form.GetState() != 0)
            click(form.FSearchButton);
        showActive(form);
        form.EDT_CODIGO->setFocus();
        form.EDT_CODIGO->SetText(QString::number(code));
        QTest::keyClick(form.EDT_CODIGO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // In browse, Enter on the record's last edit hands the focus to its first edit, with no
    // message.
    template <class F> void expectEnterOnLastEditReturnsToFirst(F &form)
    {
        form.EDT_NOME->setFocus();
        QTest::keyClick(form.EDT_NOME, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.EDT_PK->hasFocus());
        // The presenter keeps all messages of the test, so this helper fits only before the first
        // one.
        EXPECT_TRUE(presenter->records().isEmpty());
    }
    QString lastAudit() const
    {
        // Gives type, key, object, module and window title, such as I,1235,ITEM,TESTE,Cadastro de
        // Itens. Rows with equal times are ordered by ctid, their physical place, so the later
        // insert into the emptied table wins.
        return ShellValue(QStringLiteral(
            "SELECT tsys_tipo || ',' || tsys_codigo || ',' || tsys_objeto || ',' || tsys_modulo "
            "|| ',' || tsys_instancia FROM tsys_usuario_audit ORDER BY tsys_data_hora DESC, "
            "ctid DESC LIMIT 1"));
    }
    // The list grows over the whole test; to see one step's messages, take the size before it and
    // compare the rest.
    QStringList texts() const
    {
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;
        return list;
    }
};
} // namespace ManFormTests
using namespace ManFormTests;
