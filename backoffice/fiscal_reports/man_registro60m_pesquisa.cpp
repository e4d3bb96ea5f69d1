// The day-close register's search: the unit's day-closes of the period, narrowed by serial and
// printer number, their panel and the search of the record.
#include "fiscal_reports/man_registro60m.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"

#include <QLayout>
#include <QVBoxLayout>

namespace {

// The search lists: the unit's day-closes of the period, narrowed by serial and printer number.
const QString SQL_R60M =
    QStringLiteral("SELECT TFIS_UNIDADE_FK_PK, TFIS_DATA_EMISSAO_PK, TFIS_NUMERO_MAQUINA_PK, "
                   "TFIS_NUMERO_SERIE_PK, TFIS_CONTADOR_REDUCAO_Z, TFIS_PRIMEIRO_DOCUMENTO, "
                   "TFIS_ULTIMO_DOCUMENTO, TFIS_VENDA_BRUTA FROM TFIS_REGISTRO60M "
                   "WHERE TFIS_UNIDADE_FK_PK = :UNIDADE "
                   "AND TFIS_DATA_EMISSAO_PK BETWEEN :DATA_INI AND :DATA_FIN");
// Starts with a space and AND because it is appended to SQL_R60M, whose WHERE clause ends with the
// period. CreateSearchLists adds this one first and SQL_R60M_ECF after it, so each list is a
// subset of the one before.
const QString SQL_R60M_SERIE = QStringLiteral(" AND TFIS_NUMERO_SERIE_PK = :SERIE");
const QString SQL_R60M_ECF = QStringLiteral(" AND TFIS_NUMERO_MAQUINA_PK = :ECF");

const QString SNaoEncontrado =
    QStringLiteral("Não foi possível abrir a manutenção, cadastro não Encontrado.");

} // namespace

// Builds three lists over the same columns: the unit's period alone, then with the serial, then
// with serial and printer number. It has to run before CreateSearchPanel, which hands the three
// providers to the search edits. Nothing is opened here; the parameters are filled later through
// OnSetParams.
void TManRegistro60M::CreateSearchLists()
{
    auto listQuery = [this](const char *name, const QString &sql) {
        auto *q = ManNamed(new TNQuery(nullptr, sql, this), name);
        auto add = [q](const char *field, TNFieldType type, const QString &caption) {
            // Only text columns need a size; 20 matches the length limit of the serial edit in the
            // panel.
            TNField *f =
                q->AddField(QLatin1String(field), type, type == TNFieldType::String ? 20 : 0);
            f->SetDisplayLabel(caption);
            f->SetOrigin(QStringLiteral("TFIS_REGISTRO60M.") + QLatin1String(field));
            if (type == TNFieldType::Currency)
                f->SetDisplayFormat(QStringLiteral(",0.00"));
        };
        add("TFIS_UNIDADE_FK_PK", TNFieldType::Integer, QStringLiteral("Unidade"));
        add("TFIS_DATA_EMISSAO_PK", TNFieldType::Date, QStringLiteral("Data"));
        add("TFIS_NUMERO_MAQUINA_PK", TNFieldType::Integer, QStringLiteral("ECF"));
        add("TFIS_NUMERO_SERIE_PK", TNFieldType::String, QStringLiteral("Serial"));
        add("TFIS_CONTADOR_REDUCAO_Z", TNFieldType::Integer, QStringLiteral("CRZ"));
        add("TFIS_PRIMEIRO_DOCUMENTO", TNFieldType::Integer, QStringLiteral("COO Inicial"));
        add("TFIS_ULTIMO_DOCUMENTO", TNFieldType::Integer, QStringLiteral("COO Final"));
        add("TFIS_VENDA_BRUTA", TNFieldType::Currency, QStringLiteral("Venda Bruta"));
        return q;
    };
    QS_R60M_SERIE = listQuery("QS_R60M_SERIE", SQL_R60M);
    QS_R60M_ECF = listQuery("QS_R60M_ECF", SQL_R60M + SQL_R60M_SERIE);
    QS_R60M_CNT = listQuery("QS_R60M_CNT", SQL_R60M + SQL_R60M_SERIE + SQL_R60M_ECF);
    auto listProvider = [this](const char *name, TNQuery *q, const char *searchField) {
        auto *kp = ManNamed(new TNKeyProvider(this), name);
        kp->SetQuery(q);
        kp->KeyList().Strings() = {
            QStringLiteral("0=TFIS_REGISTRO60M.TFIS_DATA_EMISSAO_PK:TFIS_REGISTRO60M."
                           "TFIS_NUMERO_MAQUINA_PK:TFIS_REGISTRO60M.TFIS_CONTADOR_REDUCAO_Z"),
            QStringLiteral("1=TFIS_REGISTRO60M.TFIS_NUMERO_SERIE_PK")};
        kp->SearchField = QLatin1String(searchField);
        kp->Caption = QStringLiteral("Consulta de Reduções Z");
        // Runs when the provider asks for parameters, so it reads what the edits hold at that
        // moment and not what they held when the form was built. It dereferences edits that
        // CreateSearchPanel creates, so no list may be opened before the panel exists. A unit text
        // that is not a number becomes 0.
        kp->OnSetParams = [this](TNKeyProvider &, TNQuery &p) {
            p.SetParam(QStringLiteral("UNIDADE"), FEditUnit->Text().trimmed().toInt());
            p.SetParam(QStringLiteral("DATA_INI"),
                       nullIfInvalid(NDateText::Parse(EDT_DATA_EMISSAO_INI_->Text())));
            p.SetParam(QStringLiteral("DATA_FIN"),
                       nullIfInvalid(NDateText::Parse(EDT_DATA_EMISSAO_FIN_->Text())));
            // The three lists share this handler but not their parameters: the period list has
            // neither SERIE nor ECF, the second has SERIE, the third has both. The HasParam tests
            // keep it from setting a parameter the SQL does not contain.
            if (p.HasParam(QStringLiteral("SERIE")))
                p.SetParam(QStringLiteral("SERIE"), EDT_NUM_MAQUINA->Text());
            if (p.HasParam(QStringLiteral("ECF")))
                p.SetParam(QStringLiteral("ECF"), editInt(EDT_NUM_ECF));
        };
        return kp;
    };
    KP_R60M_SERIE = listProvider("KP_R60M_SERIE", QS_R60M_SERIE, "TFIS_NUMERO_SERIE_PK");
    KP_R60M_ECF = listProvider("KP_R60M_ECF", QS_R60M_ECF, "TFIS_NUMERO_MAQUINA_PK");
    KP_R60M_CNT = listProvider("KP_R60M_CNT", QS_R60M_CNT, "TFIS_CONTADOR_REDUCAO_Z");
}

void TManRegistro60M::CreateSearchPanel()
{
    // Adds the label and then the edit to the parent's layout, so the parent must already have
    // one. That is why the two inner panels get their QVBoxLayout before their rows are added.
    auto searchRow = [this](QWidget *parent, const char *label, const QString &caption,
                            QWidget *edit) {
        parent->layout()->addWidget(ManLabel(parent, label, caption));
        parent->layout()->addWidget(edit);
    };
    EDT_DATA_EMISSAO_INI_ = ManNamed(new TNDateEdit(FSearchPanel), "EDT_DATA_EMISSAO_INI_");
    EDT_DATA_EMISSAO_FIN_ = ManNamed(new TNDateEdit(FSearchPanel), "EDT_DATA_EMISSAO_FIN_");
    searchRow(FSearchPanel, "LBL_DATA_EMISSAO_INI_", QStringLiteral("Período de"),
              EDT_DATA_EMISSAO_INI_);
    searchRow(FSearchPanel, "LBL_DATA_EMISSAO_FIN_", QStringLiteral("Até"), EDT_DATA_EMISSAO_FIN_);
    for (TNDateEdit *e : {EDT_DATA_EMISSAO_INI_, EDT_DATA_EMISSAO_FIN_}) {
        e->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        e->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    }
    // Replaces the handler the loop above gave to the end date, so it must stay after the loop.
    // The range is checked on the end date only, once that date has passed its own validation.
    EDT_DATA_EMISSAO_FIN_->OnValidate = [this](QWidget *s) {
        TPLForceValidateDate(s);
        ValidateDateRange(EDT_DATA_EMISSAO_INI_, EDT_DATA_EMISSAO_FIN_);
    };
    // Wires a search edit to its list: validation looks the typed key up and the button browses.
    // The digit filter is left off for the serial, which is a text column, and put on for the
    // printer number and the counter.
    auto keySearch = [this](QWidget *parent, const char *name, int length, TNKeyProvider *kp,
                            bool digits) {
        auto *e = ManNamed(new TNKeyEdit(parent), name);
        e->SetMaxLength(length);
        e->SetKeyProvider(kp);
        if (digits)
            e->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
        e->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        e->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
        e->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
        return e;
    };
    EDT_NUM_MAQUINA = keySearch(FSearchPanel, "EDT_NUM_MAQUINA", 20, KP_R60M_SERIE, false);
    searchRow(FSearchPanel, "LBL_NUM_MAQUINA", QStringLiteral("Serial do ECF"), EDT_NUM_MAQUINA);
    PNL_NUM_ECF = ManPanel(FSearchPanel, "PNL_NUM_ECF");
    PNL_NUM_ECF->setLayout(new QVBoxLayout);
    EDT_NUM_ECF = keySearch(PNL_NUM_ECF, "EDT_NUM_ECF", 3, KP_R60M_ECF, true);
    searchRow(PNL_NUM_ECF, "LBL_NUM_ECF", QStringLiteral("Número do ECF"), EDT_NUM_ECF);
    FSearchPanel->layout()->addWidget(PNL_NUM_ECF);
    PNL_NUM_REDUCAO = ManPanel(FSearchPanel, "PNL_NUM_REDUCAO");
    PNL_NUM_REDUCAO->setLayout(new QVBoxLayout);
    EDT_NUM_REDUCAO = keySearch(PNL_NUM_REDUCAO, "EDT_NUM_REDUCAO", 6, KP_R60M_CNT, true);
    searchRow(PNL_NUM_REDUCAO, "LBL_NUM_REDUCAO", QStringLiteral("No. Redução Z"), EDT_NUM_REDUCAO);
    FSearchPanel->layout()->addWidget(PNL_NUM_REDUCAO);
    // The narrower lists open when the wider one holds more than one day-close.
    EDT_NUM_MAQUINA->OnExit = [this](QWidget *) {
        // The list counts only if it is open; with a single day-close, or none, the serial edit is
        // left without asking for the printer number.
        if (QS_R60M_SERIE->Active() && QS_R60M_SERIE->RecordCount() > 1) {
            PNL_NUM_ECF->setVisible(true);
            EDT_NUM_ECF->setFocus();
            EDT_NUM_MAQUINA->KeepFocus();
        }
    };
    EDT_NUM_ECF->OnExit = [this](QWidget *) {
        // Two separate decisions: the counter panel appears when the period list has several rows,
        // but the focus moves there only if the printer's list has several too. With 5 rows in the
        // first list and 1 in the second, the panel shows and the focus goes on as usual.
        if (QS_R60M_SERIE->Active() && QS_R60M_SERIE->RecordCount() > 1) {
            PNL_NUM_REDUCAO->setVisible(true);
            if (QS_R60M_ECF->Active() && QS_R60M_ECF->RecordCount() > 1) {
                EDT_NUM_REDUCAO->setFocus();
                EDT_NUM_ECF->KeepFocus();
            }
        }
    };
}

// Takes the most specific key the user filled in: the counter, else the printer number, else the
// serial. The row located in that key's list gives the parameters that open the record.
void TManRegistro60M::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    TNKeyProvider *list = KP_R60M_SERIE;
    QString value = EDT_NUM_MAQUINA->Text();
    // Visibility is tested along with the text, so a value left in a panel that is no longer shown
    // does not choose the list.
    if (PNL_NUM_REDUCAO->isVisible() && !EDT_NUM_REDUCAO->Text().trimmed().isEmpty()) {
        list = KP_R60M_CNT;
        value = EDT_NUM_REDUCAO->Text().trimmed();
    } else if (PNL_NUM_ECF->isVisible() && !EDT_NUM_ECF->Text().trimmed().isEmpty()) {
        list = KP_R60M_ECF;
        value = EDT_NUM_ECF->Text().trimmed();
    }
    bool found = false;
    // The serial is required even when a narrower key is used, because both narrower lists filter
    // by it. With an empty serial nothing is located and the search ends in the not-found message.
    if (!EDT_NUM_MAQUINA->Text().isEmpty() && list->Locate(value)) {
        const TNQuery *row = list->Query();
        // The record's parameters bear the same names as the list's columns, so one loop copies
        // the key from the located row.
        for (const char *name : {"TFIS_DATA_EMISSAO_PK", "TFIS_NUMERO_SERIE_PK",
                                 "TFIS_NUMERO_MAQUINA_PK", "TFIS_CONTADOR_REDUCAO_Z"})
            FQM_->SetParam(QLatin1String(name), row->FieldValue(QLatin1String(name)));
        found = OpenQuery(*FQM_);
    }
    // Raised on the serial edit for an empty serial, a key not in the list or a record that did
    // not open. The integration state is shown only after a record was found.
    RaiseValidationIf(SNaoEncontrado, !found, EDT_NUM_MAQUINA);
    showIntegration();
}
