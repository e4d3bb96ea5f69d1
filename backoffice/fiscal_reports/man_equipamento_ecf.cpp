/*
 * Edits one fiscal printer record together with its list of totalizers, each holding an ICMS or an
 * ISS rate. The constructor builds fields, lookups, edits and handlers in code; opening a record
 * in FQM_ copies its totalizers from QRY_TOTALIZADORES_ into the in-memory set CDS_TOTALIZADORES_,
 * where the grid keys and the rate panel change them. On saving, BeforeApply repeats the field
 * checks and closes a row still open, then buildPostStatements turns the in-memory rows into SQL
 * that replaces the stored ones. FRowOpen marks a row being typed, so that rows posted by the code
 * itself skip the rate check.
 */
#include "fiscal_reports/man_equipamento_ecf.h"

#include "core/common/ncurrency.h"
#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_main_form.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfieldexit.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

// This list drives the fields of FQM_, its SELECT and its update statements, so a column added
// here reaches all three. The constructor derives type and size from the name, which makes the
// spelling of prefixes and suffixes matter.
const char *const Columns[] = {
    "TFIS_EQUIPAMENTO_ECF_PK", "TFIS_NUMERO_SERIE",  "TFIS_INDICATIVO_MF_ADIC", "TFIS_TIPO",
    "TFIS_MODELO_FK",          "TFIS_COO_TROCA_APL", "TFIS_VERSAO_FIRMWARE",    "TFIS_DATA_VERSAO",
    "TFIS_HORA_VERSAO",        "TFIS_ISSQN",         "TFIS_VERSAO_BIBL",        "TFIS_NUMERO_ORDEM",
    "TFIS_DATA_CADASTRO",      "TFIS_HORA_CADASTRO"};

// Both joins are inner: a printer whose model, or whose model's brand, has no row does not appear
// in the search.
const QString SQL_QS_EQUIP = QStringLiteral(
    "SELECT TFIS_EQUIPAMENTO_ECF.TFIS_EQUIPAMENTO_ECF_PK, TFIS_EQUIPAMENTO_ECF.TFIS_NUMERO_SERIE, "
    "TFIS_EQUIPAMENTO_ECF.TFIS_TIPO, TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MARCA, "
    "TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MODELO FROM TFIS_EQUIPAMENTO_ECF "
    "JOIN TFIS_MODELO_EQUIPAMENTO_ECF ON (TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_MODELO_PK = "
    "TFIS_EQUIPAMENTO_ECF.TFIS_MODELO_FK) "
    "JOIN TFIS_MARCA_EQUIPAMENTO_ECF ON (TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_MARCA_PK = "
    "TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_MARCA_FK)");
// The brand description is selected for more than the list: the record panel reads it from this
// query to fill EDT_MARCA.
const QString SQL_QS_MODELO = QStringLiteral(
    "SELECT TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_MODELO_PK, "
    "TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MODELO, "
    "TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MARCA FROM TFIS_MODELO_EQUIPAMENTO_ECF "
    "JOIN TFIS_MARCA_EQUIPAMENTO_ECF ON (TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_MARCA_PK = "
    "TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_MARCA_FK)");
// The order matters beyond display: InsertTotalizer takes the last row's index as the highest one
// and counts on from it.
const QString SQL_TOTALIZADORES = QStringLiteral(
    "SELECT TFIS_EQUIPAMENTO_ECF_FK_PK, TFIS_INDICE_TOTALIZADOR_UKN, TFIS_ALIQUOTA_ICMS, "
    "TFIS_ALIQUOTA_ISS FROM TFIS_EQUIPAMENTO_ECF_TOT WHERE TFIS_EQUIPAMENTO_ECF_FK_PK = :PK "
    "ORDER BY TFIS_INDICE_TOTALIZADOR_UKN");

const QString SNaoAbriu =
    QStringLiteral("Não foi possível abrir a manutenção, cadastro não Encontrado.");
const QString SLimite = QStringLiteral("Os Totalizadores não podem ultrapassar o limite(99).");
const QString SConfirmaExclusao = QStringLiteral("Confirma a Exclusão desse Totalizador?");
const QString SAtencao = QStringLiteral("Atenção");
const QString SObrigatoria =
    QStringLiteral("A informação de alíquota é obrigatória, uma delas deve-se informado.");
const QString SUmaSo = QStringLiteral("Só pode haver uma alíquota, de ICMS ou de ISS.");
const QString SDuplicada =
    QStringLiteral("Alíquota já Cadastrada, não pode haver duplicidade de alíquotas.");
const QString SAbortar = QStringLiteral("Deseja Abortar a operação?");
const QString SHoraVazia = QStringLiteral("A Hora não foi Informada.");
const QString SHoraInvalida = QStringLiteral("A Hora com formato inválido.");
const QString STipoInvalido =
    QStringLiteral("Tipo Inválido, os valores válidos são: ECF-MR, ECF-IF e ECF-PDV.");
const QString SSemTotalizadores = QStringLiteral("Os totalizadores não foram informados.");

// Index text as the grid shows it and CheckRates compares it: 7 gives "07", 12 stays "12".
QString twoDigits(int index)
{
    return QString::number(index).rightJustified(2, QLatin1Char('0'));
}

// The keys of one control, handled by the control itself: a form shown as a task of the main
// window has no key preview of its own (the main window's sees the keys and passes them on).
class ControlKeys : public QObject
{
public:
    // The control is the QObject parent, so the filter is deleted with it and the caller need not
    // keep the pointer.
    ControlKeys(QWidget *control, std::function<bool(int key)> handler)
        : QObject(control), m_handler(std::move(handler))
    {
        control->installEventFilter(this);
    }

protected:
    // A true result from the handler ends the event here and the control never sees the key; false
    // lets the control handle it as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        return event->type() == QEvent::KeyPress &&
               m_handler(static_cast<QKeyEvent *>(event)->key());
    }

private:
    std::function<bool(int key)> m_handler;
};

} // namespace

// Builds the whole form in dependency order: fields and statements first, then the lookups, the
// totalizer sets, the edits bound to them, and last the handlers that use all of these.
TManEquipamentoECF::TManEquipamentoECF(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManEquipamentoECF"));
    setWindowTitle(QStringLiteral("Cadastro de Emissor de Cupom Fiscal (ECF)"));

    QStringList names;
    for (const char *c : Columns) {
        const QString name = QLatin1String(c);
        names << name;
        // The tests run in order and the first match wins. TFIS_DATA_VERSAO becomes a date,
        // TFIS_MODELO_FK an integer by its suffix, and TFIS_COO_TROCA_APL an integer by its full
        // name. What is left is text, and a text column without a size of its own gets 1, which
        // suits TFIS_ISSQN but would be too short for a longer new column.
        TNFieldType type = TNFieldType::String;
        int size = 0;
        if (name.startsWith(QLatin1String("TFIS_DATA")))
            type = TNFieldType::Date;
        else if (name.endsWith(QLatin1String("_PK")) || name.endsWith(QLatin1String("_FK")) ||
                 name == QLatin1String("TFIS_COO_TROCA_APL") ||
                 name == QLatin1String("TFIS_NUMERO_ORDEM"))
            type = TNFieldType::Integer;
        else
            size = name == QLatin1String("TFIS_NUMERO_SERIE")      ? 20
                   : name == QLatin1String("TFIS_VERSAO_FIRMWARE") ? 10
                   : name.startsWith(QLatin1String("TFIS_HORA"))   ? 8
                   : name == QLatin1String("TFIS_VERSAO_BIBL")     ? 8
                   : name == QLatin1String("TFIS_TIPO")            ? 7
                                                                   : 1;
        TNField *f = FQM_->AddField(name, type, size);
        // The origin carries the table name, in the same form as the key entry given to FKeyInfo
        // below.
        f->SetOrigin(QStringLiteral("TFIS_EQUIPAMENTO_ECF.") + name);
        if (type == TNFieldType::Date)
            f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        // The masks keep their separators in the stored text.
        if (name.startsWith(QLatin1String("TFIS_HORA")))
            f->SetEditMask(QStringLiteral("!90:00:00"));
        else if (name == QLatin1String("TFIS_VERSAO_BIBL"))
            f->SetEditMask(QStringLiteral("!99.99.99"));
    }
    // The parameter has the name of the key column, and SearchRecord supplies its value when it
    // opens the query.
    FQM_->SetSQL(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                 QStringLiteral(" FROM TFIS_EQUIPAMENTO_ECF WHERE TFIS_EQUIPAMENTO_ECF_PK = "
                                ":TFIS_EQUIPAMENTO_ECF_PK"));
    FUpdateQM = ColumnUpdates(QStringLiteral("TFIS_EQUIPAMENTO_ECF"), names,
                              {QStringLiteral("TFIS_EQUIPAMENTO_ECF_PK")});
    FKeyInfo->KeyList().Strings() = {
        QStringLiteral("0=TFIS_EQUIPAMENTO_ECF.TFIS_EQUIPAMENTO_ECF_PK")};

    // Builds a lookup query and the key provider that searches it, both owned by the form. The
    // first column of the list becomes the key and the search field, so the primary key has to
    // come first. Columns ending in _PK are integers, the others texts of 30 characters.
    auto lookup = [this](const char *qname, const QString &sql, const char *kpname,
                         const QList<std::pair<const char *, const char *>> &columns,
                         const QString &caption) {
        auto *q = ManNamed(new TNQuery(nullptr, sql, this), qname);
        for (const auto &[origin, label] : columns) {
            // The field is named without its table, "TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_MODELO_PK"
            // becoming "TFIS_MODELO_PK", to match the column name in the query's result.
            const QString name = ExtractFieldName(QLatin1String(origin));
            const bool number = name.endsWith(QLatin1String("_PK"));
            TNField *f = q->AddField(name, number ? TNFieldType::Integer : TNFieldType::String,
                                     number ? 0 : 30);
            f->SetOrigin(QLatin1String(origin));
            f->SetDisplayLabel(QString::fromUtf8(label));
        }
        auto *kp = ManNamed(new TNKeyProvider(this), kpname);
        kp->SetQuery(q);
        kp->KeyList().Strings() = {QStringLiteral("0=") + QLatin1String(columns.first().first)};
        kp->SearchField = ExtractFieldName(QLatin1String(columns.first().first));
        kp->Caption = caption;
        return std::make_pair(q, kp);
    };
    std::tie(QS_EQUIP_ECF, KP_EQUIP_ECF) =
        lookup("QS_EQUIP_ECF", SQL_QS_EQUIP, "KP_EQUIP_ECF",
               {{"TFIS_EQUIPAMENTO_ECF.TFIS_EQUIPAMENTO_ECF_PK", "Código"},
                {"TFIS_EQUIPAMENTO_ECF.TFIS_NUMERO_SERIE", "Número de Série"},
                {"TFIS_EQUIPAMENTO_ECF.TFIS_TIPO", "Tipo"},
                {"TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MARCA", "Marca"},
                {"TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MODELO", "Modelo"}},
               QStringLiteral("Consulta de Equipamentos de ECFs."));
    KP_EQUIP_ECF->InfoField = QStringLiteral("TFIS_NUMERO_SERIE");
    std::tie(QS_MODELO, KP_MODELO) =
        lookup("QS_MODELO", SQL_QS_MODELO, "KP_MODELO",
               {{"TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_MODELO_PK", "Código"},
                {"TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MODELO", "Modelo"},
                {"TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MARCA", "Marca"}},
               QStringLiteral("Consulta de Modelos de Equipamentos de ECFs."));
    KP_MODELO->InfoField = QStringLiteral("TFIS_DESCRICAO_MODELO");

    // Two sets with different roles: this one reads the stored rows and is closed again after
    // loading, while CDS_TOTALIZADORES_ has no SQL and holds the rows being edited until the
    // record is saved.
    QRY_TOTALIZADORES_ =
        ManNamed(new TNQuery(nullptr, SQL_TOTALIZADORES, this), "QRY_TOTALIZADORES_");
    CDS_TOTALIZADORES_ = ManNamed(new TNQuery(this), "CDS_TOTALIZADORES_");
    // The index is kept as text so that its leading zero shows; code that calculates with it
    // converts it with toInt first.
    CDS_TOTALIZADORES_->AddField(QStringLiteral("TOT_INDICE"), TNFieldType::String, 2)
        ->SetDisplayLabel(QStringLiteral("Indice"));
    for (const auto &[name, label] : {std::pair{"TOT_ALIQUOTA_ICMS", "Alíq ICMS"},
                                      std::pair{"TOT_ALIQUOTA_ISS", "Alíq. ISS"}}) {
        TNField *f = CDS_TOTALIZADORES_->AddField(QLatin1String(name), TNFieldType::Currency);
        f->SetDisplayLabel(QString::fromUtf8(label));
        f->SetDisplayFormat(QStringLiteral(",0.00"));
    }
    // The fields have to be defined before this call, and the set has to exist before the grid and
    // the rate edits work on it.
    CDS_TOTALIZADORES_->CreateDataSet();

    // Search panel.
    EDT_CONSULTA_EQUIP_ECF_ = ManSearchKeyEdit(*this, FSearchPanel, "", QStringLiteral("Código"),
                                               "EDT_CONSULTA_EQUIP_ECF_", KP_EQUIP_ECF);
    EDT_CONSULTA_EQUIP_ECF_->SetMaxLength(3);
    EDT_CONSULTA_EQUIP_ECF_->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };
    EDT_CONSULTA_EQUIP_ECF_->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    EDT_CONSULTA_EQUIP_ECF_->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_);
    // Changes the typed character in place, so the text is already in upper case when it is
    // checked; ValidateType compares with upper case names.
    auto upper = [](QWidget *, QChar &k) { k = k.toUpper(); };
    auto digits = [this](TNLineEdit *e, int length) {
        e->SetMaxLength(length);
        e->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    };
    // The code has a panel of its own so that SetMode can hide the edit and its caption together.
    PNL_CODIGO = ManPanel(record, "PNL_CODIGO");
    PNL_CODIGO->setLayout(new QVBoxLayout);
    EDT_TFIS_EQUIPAMENTO_ECF_PK = edits.BindField(
        PNL_CODIGO, new TNDBEdit(PNL_CODIGO), "TFIS_EQUIPAMENTO_ECF_PK", QStringLiteral("Código"));
    EDT_TFIS_EQUIPAMENTO_ECF_PK->setEnabled(false);
    record->layout()->addWidget(PNL_CODIGO);
    EDT_TFIS_NUMERO_SERIE = edits.BindField(record, new TNDBEdit(record), "TFIS_NUMERO_SERIE",
                                            QStringLiteral("Número de Série"));
    EDT_TFIS_NUMERO_SERIE->SetMaxLength(20);
    EDT_TFIS_NUMERO_SERIE->OnKeyPress = upper;
    EDT_TFIS_NUMERO_SERIE->setToolTip(
        QStringLiteral("O número de série informado precisa ser o mesmo que o equipamento "
                       "informa nos seus registros de redução Z (60M)."));
    EDT_TFIS_NUMERO_SERIE->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TFIS_INDICATIVO_MF_ADIC =
        edits.BindField(record, new TNDBEdit(record), "TFIS_INDICATIVO_MF_ADIC",
                        QStringLiteral("Indicativo MF Adicional"));
    EDT_TFIS_INDICATIVO_MF_ADIC->SetMaxLength(1);
    EDT_TFIS_INDICATIVO_MF_ADIC->OnKeyPress = upper;
    EDT_TFIS_TIPO =
        edits.BindField(record, new TNDBEdit(record), "TFIS_TIPO", QStringLiteral("Tipo"));
    // Seven characters fit the longest accepted type, ECF-PDV.
    EDT_TFIS_TIPO->SetMaxLength(7);
    EDT_TFIS_TIPO->OnKeyPress = upper;
    EDT_TFIS_TIPO->OnValidate = [this](QWidget *s) { ValidateType(s); };
    EDT_TFIS_MODELO_FK = edits.BindField(record, new TNKeyDBEdit(record), "TFIS_MODELO_FK",
                                         QStringLiteral("Modelo"));
    digits(EDT_TFIS_MODELO_FK, 5);
    EDT_TFIS_MODELO_FK->SetKeyProvider(KP_MODELO);
    EDT_TFIS_MODELO_FK->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_TFIS_MODELO_FK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    // The order is essential: the brand is read from the current row of QS_MODELO, so the check
    // has to find the model first. If the check raises, the brand shown is left as it was.
    EDT_TFIS_MODELO_FK->OnValidate = [this](QWidget *s) {
        TPLForceValidateKeyExist(s);
        EDT_MARCA->SetText(
            QS_MODELO->FieldByName(QStringLiteral("TFIS_DESCRICAO_MARCA"))->AsString());
    };
    record->layout()->addWidget(ManLabel(record, "", QStringLiteral("Marca")));
    EDT_MARCA = ManNamed(new TNEdit(record), "EDT_MARCA");
    // The brand belongs to the model and is not a column of the printer, so this edit is display
    // only and is bound to no field.
    EDT_MARCA->setEnabled(false);
    record->layout()->addWidget(EDT_MARCA);
    EDT_TFIS_COO_TROCA_APL = edits.BindField(record, new TNDBEdit(record), "TFIS_COO_TROCA_APL",
                                             QStringLiteral("COO Troca Aplicativo"));
    digits(EDT_TFIS_COO_TROCA_APL, 6);
    EDT_TFIS_VERSAO_FIRMWARE = edits.BindField(record, new TNDBEdit(record), "TFIS_VERSAO_FIRMWARE",
                                               QStringLiteral("Versão do Firmware"));
    EDT_TFIS_VERSAO_FIRMWARE->SetMaxLength(10);
    EDT_TFIS_VERSAO_FIRMWARE->OnKeyPress = upper;
    EDT_TFIS_VERSAO_FIRMWARE->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TFIS_DATA_VERSAO = edits.BindField(record, new TNDateDBEdit(record), "TFIS_DATA_VERSAO",
                                           QStringLiteral("Data da versão do Firmware"));
    EDT_TFIS_DATA_VERSAO->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    EDT_TFIS_HORA_VERSAO =
        edits.BindField(record, new TNDBEdit(record), "TFIS_HORA_VERSAO", QStringLiteral("Hora "));
    EDT_TFIS_HORA_VERSAO->OnValidate = [this](QWidget *s) { ValidateHour(s); };
    EDT_TFIS_ISSQN = edits.BindField(record, new TNTagDBEdit(record), "TFIS_ISSQN",
                                     QStringLiteral("Incidência de Desconto ISSQN"));
    EDT_TFIS_ISSQN->SetMaxLength(1);
    EDT_TFIS_ISSQN->OnKeyPress = upper;
    EDT_TFIS_ISSQN->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    EDT_TFIS_ISSQN->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TFIS_ISSQN->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    EDT_TFIS_VERSAO_BIBL = edits.BindField(record, new TNDBEdit(record), "TFIS_VERSAO_BIBL",
                                           QStringLiteral("Versão Biblioteca Fabr"));
    EDT_TFIS_NUMERO_ORDEM = edits.BindField(record, new TNDBEdit(record), "TFIS_NUMERO_ORDEM",
                                            QStringLiteral("Número de Ordem"));
    digits(EDT_TFIS_NUMERO_ORDEM, 2);
    EDT_TFIS_NUMERO_ORDEM->OnValidate = [this](QWidget *s) { ValidateOrderNumber(s); };
    EDT_TFIS_DATA_CADASTRO = edits.BindField(record, new TNDateDBEdit(record), "TFIS_DATA_CADASTRO",
                                             QStringLiteral("Data de Início funcionamento"));
    EDT_TFIS_DATA_CADASTRO->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    EDT_TFIS_HORA_CADASTRO = edits.BindField(record, new TNDBEdit(record), "TFIS_HORA_CADASTRO",
                                             QStringLiteral("Hora "));
    EDT_TFIS_HORA_CADASTRO->OnValidate = [this](QWidget *s) { ValidateHour(s); };

    // Totalizers: grid and rate panel.
    PNL_TOTALIZADORES = ManPanel(record, "PNL_TOTALIZADORES");
    auto *tot = new QVBoxLayout(PNL_TOTALIZADORES);
    tot->addWidget(ManLabel(PNL_TOTALIZADORES, "LBL_TOTALIZADORES",
                            QStringLiteral("Cadastro de Totalizadores")));
    auto *hint = ManLabel(
        PNL_TOTALIZADORES, "LBL_TOTALIZADORES_AJUDA",
        QStringLiteral("    O Cadastro de totalizadores é obrigatório. Para a manutenção dos "
                       "registros deve-se utilizar as teclas: INS para adicionar, ENTER para "
                       "alterar e DEL para excluir registros."));
    hint->setWordWrap(true);
    tot->addWidget(hint);
    FGrid = ManNamed(new TNDBGrid(PNL_TOTALIZADORES), "FGrid");
    FGrid->SetDataSet(CDS_TOTALIZADORES_);
    FGrid->setMinimumHeight(160);
    tot->addWidget(FGrid);
    PNL_MANUT_TOTALIZADOR = ManPanel(PNL_TOTALIZADORES, "PNL_MANUT_TOTALIZADOR");
    PNL_MANUT_TOTALIZADOR->setLayout(new QVBoxLayout);
    PNL_MANUT_TOTALIZADOR->layout()->addWidget(
        ManLabel(PNL_MANUT_TOTALIZADOR, "", QStringLiteral("Manutenção")));
    // Adds a caption and an edit bound to the current totalizer row. The edit's type is a template
    // parameter, so the caller gets back its own class and can go on to set members such as
    // SetBaseSize.
    auto rateEdit = [this](auto *edit, const char *name, const char *field,
                           const QString &caption) {
        PNL_MANUT_TOTALIZADOR->layout()->addWidget(ManLabel(PNL_MANUT_TOTALIZADOR, "", caption));
        edit->setObjectName(QLatin1String(name));
        edit->SetDataSet(CDS_TOTALIZADORES_);
        edit->SetDataField(QLatin1String(field));
        PNL_MANUT_TOTALIZADOR->layout()->addWidget(edit);
        return edit;
    };
    EDT_TOT_INDICE = rateEdit(new TNDBEdit(PNL_MANUT_TOTALIZADOR), "EDT_TOT_INDICE", "TOT_INDICE",
                              QStringLiteral("Totalizador"));
    // Indexes are given by InsertTotalizer and renumber, never typed.
    EDT_TOT_INDICE->setEnabled(false);
    EDT_TOT_ALIQUOTA_ICMS =
        rateEdit(new TNFloatDBEdit(PNL_MANUT_TOTALIZADOR), "EDT_TOT_ALIQUOTA_ICMS",
                 "TOT_ALIQUOTA_ICMS", QStringLiteral("Alíquota de ICMS"));
    EDT_TOT_ALIQUOTA_ISS =
        rateEdit(new TNFloatDBEdit(PNL_MANUT_TOTALIZADOR), "EDT_TOT_ALIQUOTA_ISS",
                 "TOT_ALIQUOTA_ISS", QStringLiteral("Alíquota de ISS"));
    for (TNFloatDBEdit *e : {EDT_TOT_ALIQUOTA_ICMS, EDT_TOT_ALIQUOTA_ISS}) {
        e->SetBaseSize(2);
        e->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        e->OnValidate = [this](QWidget *s) { TPLValidateNegative(s); };
    }
    // The closing stop of the panel.
    EDT_TOT_ALIQUOTA_ISS->OnExit = [this](QWidget *) { FinishTotalizer(true); };
    tot->addWidget(PNL_MANUT_TOTALIZADOR);
    record->layout()->addWidget(PNL_TOTALIZADORES);

    connect(FPrintButton, &QAbstractButton::clicked, this, [this] {
        if (TTPLMainForm *main = MainFormOf(this))
            main->OpenForm(QStringLiteral("TRelCnfEquipamentoECF"), FPrintButton);
    });

    // Opening a printer is what loads its totalizers, so SearchRecord needs no call for them. An
    // empty result is skipped because there would be no key to load by.
    FMan.After(&TNQuery::AfterOpen, FHandlers.Guard([this](TNQuery &q) {
        if (!q.IsEmpty())
            LoadTotalizers();
    }));
    // A new printer starts without totalizers or brand; otherwise those of the record shown before
    // would stay on screen and the old rows would be saved under the new key.
    FMan.After(&TNQuery::AfterInsert, FHandlers.Guard([this](TNQuery &) {
        CDS_TOTALIZADORES_->EmptyDataSet();
        EDT_MARCA->SetText(QString());
    }));
    // Stores a blank indicator as null instead of as spaces or an empty text. It is hooked in
    // ahead of the existing BeforePost handling, so what follows sees the cleaned value.
    FMan.Before(&TNQuery::BeforePost, FHandlers.Guard([](TNQuery &q) {
        TNField *mf = q.FieldByName(QStringLiteral("TFIS_INDICATIVO_MF_ADIC"));
        if (mf->AsString().trimmed().isEmpty())
            mf->SetValue(QVariant());
    }));
    // Hooked in after the existing BeforePost handling, because the statements take the printer's
    // key from the record and need it as it will be saved.
    FMan.After(&TNQuery::BeforePost, FHandlers.Guard([this](TNQuery &) { buildPostStatements(); }));

    // A row typed in the grid is checked whenever it is posted: leaving it, the next Insert, a
    // move of the grid's cursor or the save.
    CDS_TOTALIZADORES_->BeforePost = [this](TNQuery &) {
        if (FRowOpen)
            CheckRates();
    };
    // Post and cancel both end the typing. A post refused by the check does not get this far, so
    // the flag stays set and the next attempt is checked again.
    CDS_TOTALIZADORES_->AfterPost = [this](TNQuery &) { FRowOpen = false; };
    CDS_TOTALIZADORES_->AfterCancel = [this](TNQuery &) { FRowOpen = false; };

    // Enter, Insert and Delete act on the totalizers and are consumed here; other keys return
    // false and still move about the grid.
    new ControlKeys(FGrid, [this](int key) {
        if (IsEnterKey(key))
            EditTotalizer();
        else if (key == Qt::Key_Insert)
            InsertTotalizer();
        else if (key == Qt::Key_Delete)
            DeleteTotalizer();
        else
            return false;
        return true;
    });
    // Escape is taken only while the focus is in the rate panel, where it offers to drop the row.
    // Elsewhere the false result leaves the key to the form's usual handling.
    TakeKeys([this](int key, Qt::KeyboardModifiers) {
        QWidget *focus = focusWidget();
        if (key != Qt::Key_Escape || !focus || !PNL_MANUT_TOTALIZADOR->isAncestorOf(focus))
            return false;
        FinishTotalizer(false);
        return true;
    });
}

void TManEquipamentoECF::NFormCreate()
{
    // Set before the base method runs, so that the setting is already in place for whatever the
    // base does with it.
    Settings().UnitScoped = false;
    TTPLManSingleForm::NFormCreate();
    EDT_TFIS_ISSQN->SetTagProvider(DM_TAG->TAG_SIM_NAO);
}

// Mode 0 hides the code and shows the totalizers, mode 1 does the reverse, and other modes show
// both. The rate panel is hidden in all of them, since InsertTotalizer and EditTotalizer show it
// when a row is opened.
void TManEquipamentoECF::SetMode(quint8 mode)
{
    TTPLManSingleForm::SetMode(mode);
    PNL_TOTALIZADORES->setVisible(mode != 1);
    PNL_CODIGO->setVisible(mode != 0);
    PNL_MANUT_TOTALIZADOR->setVisible(false);
}

void TManEquipamentoECF::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    bool ok = false;
    const int code = EDT_CONSULTA_EQUIP_ECF_->Text().trimmed().toInt(&ok);
    // Text that is not a number, the empty text included, fails in toInt and no query is run. A
    // successful open has already loaded the totalizers through the AfterOpen handler.
    const bool found = ok && OpenQuery(*FQM_, code);
    // The query is closed before the message is raised, so a failed search leaves no record open
    // behind it.
    if (!found)
        FQM_->Close();
    RaiseValidationIf(SNaoAbriu, !found, EDT_CONSULTA_EQUIP_ECF_);
}

// Replaces the in-memory rows with the stored ones of the current printer and refreshes the brand.
// Unsaved changes to the totalizers are lost.
void TManEquipamentoECF::LoadTotalizers()
{
    TNQuery &t = *CDS_TOTALIZADORES_;
    // An open row is cancelled, not posted, as it belongs to the rows being thrown away. The
    // cancel also clears FRowOpen, so the posts below are not checked as typed rows.
    if (t.IsEditing())
        t.Cancel();
    t.EmptyDataSet();
    QRY_TOTALIZADORES_->Close();
    QRY_TOTALIZADORES_->SetParam(
        QStringLiteral("PK"),
        FQM_->FieldByName(QStringLiteral("TFIS_EQUIPAMENTO_ECF_PK"))->Value());
    OpenQuery(*QRY_TOTALIZADORES_, {}, RaiseOpenError);
    for (QRY_TOTALIZADORES_->First(); !QRY_TOTALIZADORES_->Eof(); QRY_TOTALIZADORES_->Next()) {
        t.Append();
        t.FieldByName(QStringLiteral("TOT_INDICE"))
            ->SetValue(twoDigits(
                QRY_TOTALIZADORES_->FieldByName(QStringLiteral("TFIS_INDICE_TOTALIZADOR_UKN"))
                    ->AsInteger()));
        t.FieldByName(QStringLiteral("TOT_ALIQUOTA_ICMS"))
            ->SetAsCurrency(QRY_TOTALIZADORES_->FieldByName(QStringLiteral("TFIS_ALIQUOTA_ICMS"))
                                ->AsCurrency());
        t.FieldByName(QStringLiteral("TOT_ALIQUOTA_ISS"))
            ->SetAsCurrency(
                QRY_TOTALIZADORES_->FieldByName(QStringLiteral("TFIS_ALIQUOTA_ISS"))->AsCurrency());
        t.Post();
    }
    // The rows are copied by now. Closing the reader and going back to the first row leaves the
    // grid at the top, not on the row appended last.
    QRY_TOTALIZADORES_->Close();
    t.First();
    // The printer row stores the model's key alone, so the brand has to be looked up. When the
    // model is not found the edit is cleared, or it would go on showing the brand of the previous
    // printer.
    if (TNQuery *models = QS_MODELO; KP_MODELO->Locate(EDT_TFIS_MODELO_FK->Text()))
        EDT_MARCA->SetText(models->FieldByName(QStringLiteral("TFIS_DESCRICAO_MARCA"))->AsString());
    else
        EDT_MARCA->SetText(QString());
}

// Opens a new row with the next index and zero rates and takes the user to the ICMS rate. The row
// stays in edit until FinishTotalizer, or another action that posts it, closes it.
void TManEquipamentoECF::InsertTotalizer()
{
    // Totalizers are saved with the printer record, so that record has to be in edit first. If the
    // action does not bring it there, nothing is inserted.
    if (!FQM_->IsEditing())
        ExecuteAction(3);
    if (!FQM_->IsEditing())
        return;
    TNQuery &t = *CDS_TOTALIZADORES_;
    // With 98 rows the sum is 99 and the insert goes on; with 99 rows it is 100 and is refused,
    // which leaves 99 as the highest count.
    RaiseValidationIf(SLimite, t.RecordCount() + 1 >= 100, FGrid);
    int next = 1;
    // The next index follows the last row: after "09" it is 9 + 1 = 10, and in an empty set it is
    // 1. Moving to the last row also posts a row still open, so that row is checked before a new
    // one starts.
    if (!t.IsEmpty()) {
        t.Last();
        next = t.FieldByName(QStringLiteral("TOT_INDICE"))->AsString().toInt() + 1;
    }
    t.Append();
    t.FieldByName(QStringLiteral("TOT_INDICE"))->SetValue(twoDigits(next));
    t.FieldByName(QStringLiteral("TOT_ALIQUOTA_ICMS"))->SetAsCurrency(TCurrency());
    t.FieldByName(QStringLiteral("TOT_ALIQUOTA_ISS"))->SetAsCurrency(TCurrency());
    // Set after Append, because posting an earlier open row on the way clears the flag in
    // AfterPost.
    FRowOpen = true;
    PNL_MANUT_TOTALIZADOR->setVisible(true);
    EDT_TOT_ALIQUOTA_ICMS->setFocus();
}

// Opens the current row for typing; an empty set has no row to change and the key does nothing.
void TManEquipamentoECF::EditTotalizer()
{
    TNQuery &t = *CDS_TOTALIZADORES_;
    if (t.IsEmpty())
        return;
    t.Edit();
    // Taken from the set's real state, so the flag is not raised if Edit did not open the row.
    FRowOpen = t.IsEditing();
    PNL_MANUT_TOTALIZADOR->setVisible(true);
    EDT_TOT_ALIQUOTA_ICMS->setFocus();
}

void TManEquipamentoECF::DeleteTotalizer()
{
    TNQuery &t = *CDS_TOTALIZADORES_;
    if (t.IsEmpty())
        return;
    const QString text = SConfirmaExclusao + QLatin1Char('\r') + QStringLiteral("Índice: ") +
                         t.FieldByName(QStringLiteral("TOT_INDICE"))->AsString() +
                         QStringLiteral(" %ICMS: ") +
                         t.FieldByName(QStringLiteral("TOT_ALIQUOTA_ICMS"))->DisplayText() +
                         QStringLiteral(" %ISS : ") +
                         t.FieldByName(QStringLiteral("TOT_ALIQUOTA_ISS"))->DisplayText();
    // No is the default button, and any answer but Yes keeps the row.
    if (ShowDialog(text, SAtencao, doYesNo, diInformation, dbNo) != drYes)
        return;
    t.Delete();
    // Closes the gap in the indexes: deleting 02 from 01, 02 and 03 turns 03 into 02.
    renumber();
}

// Numbers the rows from 01 in their present order, then returns to the first. The order of the
// rows does not change, only their index text.
void TManEquipamentoECF::renumber()
{
    TNQuery &t = *CDS_TOTALIZADORES_;
    int index = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        t.Edit();
        t.FieldByName(QStringLiteral("TOT_INDICE"))->SetValue(twoDigits(++index));
        t.Post();
    }
    t.First();
}

// Checks the row being typed: exactly one of the two rates must differ from zero, and no other row
// may have the same rate of the same kind. It raises at the first failure and names the edit to
// return to.
void TManEquipamentoECF::CheckRates()
{
    TNQuery &t = *CDS_TOTALIZADORES_;
    // Text still in the edits is written to the fields first; without this the checks would read
    // the rates from before the last typing.
    EDT_TOT_ALIQUOTA_ICMS->UpdateRecord();
    EDT_TOT_ALIQUOTA_ISS->UpdateRecord();
    const TCurrency icms = t.FieldByName(QStringLiteral("TOT_ALIQUOTA_ICMS"))->AsCurrency();
    const TCurrency iss = t.FieldByName(QStringLiteral("TOT_ALIQUOTA_ISS"))->AsCurrency();
    RaiseValidationIf(SObrigatoria, icms == TCurrency() && iss == TCurrency(),
                      EDT_TOT_ALIQUOTA_ICMS);
    RaiseValidationIf(SUmaSo, icms != TCurrency() && iss != TCurrency(), EDT_TOT_ALIQUOTA_ICMS);
    const QString index = t.FieldByName(QStringLiteral("TOT_INDICE"))->AsString();
    const int indexAt = t.FieldByName(QStringLiteral("TOT_INDICE"))->Index();
    const std::pair<const char *, TNFloatDBEdit *> kinds[] = {
        {"TOT_ALIQUOTA_ICMS", EDT_TOT_ALIQUOTA_ICMS}, {"TOT_ALIQUOTA_ISS", EDT_TOT_ALIQUOTA_ISS}};
    // The kinds are compared separately, so ICMS 5.00 in one row and ISS 5.00 in another are no
    // duplicate, while ICMS 18.00 in two rows is.
    for (const auto &[name, edit] : kinds) {
        TNField *f = t.FieldByName(QLatin1String(name));
        const TCurrency rate = f->AsCurrency();
        // Each valid row has a zero in one of its rates, so comparing zeros would report
        // duplicates between any two rows of the same kind.
        if (rate == TCurrency())
            continue;
        bool duplicate = false;
        // The rows are read by number because moving the cursor would post the open row, and that
        // would call this check again. The row being typed is recognised by its index and not
        // compared with itself.
        for (int row = 0; row < t.RecordCount() && !duplicate; ++row)
            duplicate = t.RowValue(row, indexAt).toString() != index &&
                        t.RowValue(row, f->Index()).value<TCurrency>() == rate;
        RaiseValidationIf(SDuplicada, duplicate, edit);
    }
}

// Closes the open row according to the last key: Tab, Enter or Down posts it, Escape or Up asks
// whether to drop it. With any other last key the row stays open. `all` is true when the ISS edit
// is left and false when Escape is pressed in the panel.
void TManEquipamentoECF::FinishTotalizer(bool all)
{
    TNQuery &t = *CDS_TOTALIZADORES_;
    // Nothing is open to finish, for instance when the focus leaves the edit after the row was
    // already posted or cancelled.
    if (!t.IsEditing())
        return;
    const int key = LastKey();
    const bool post = key == Qt::Key_Tab || IsEnterKey(key) || key == Qt::Key_Down;
    const bool abort = key == Qt::Key_Escape || key == Qt::Key_Up;
    // A failed check raises here, before Post, so the row stays in edit with its values.
    if (all && post)
        CheckRates();
    if (post) {
        t.Post();
    } else if (abort) {
        if (ShowDialog(SAbortar, SAtencao, doYesNo, diDefault, dbNo) == drYes)
            t.Cancel();
    }
    // The set's state tells whether the row was closed. If so, the panel goes away and the grid
    // takes the focus; if the user answered No or no deciding key was pressed, typing starts again
    // at the ICMS rate.
    if (!t.IsEditing()) {
        PNL_MANUT_TOTALIZADOR->setVisible(false);
        FGrid->setFocus();
        if (auto *control = FieldControlOf(EDT_TOT_ALIQUOTA_ISS))
            control->KeepFocus();
    } else {
        EDT_TOT_ALIQUOTA_ICMS->setFocus();
        if (auto *control = FieldControlOf(EDT_TOT_ALIQUOTA_ISS))
            control->KeepFocus();
    }
}

// Accepts an hour by its length without separators: "08:30:00" leaves "083000", six characters,
// and passes; "08:30" leaves four and is refused. The control has to be a TNDBEdit, as the cast is
// not checked, and both hour edits are.
void TManEquipamentoECF::ValidateHour(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    QString hour = static_cast<TNDBEdit *>(edit)->EditText();
    // The mask keeps its colons even when nothing was typed, so they have to go before the text
    // can be tested for being empty.
    hour.remove(QLatin1Char(':'));
    RaiseValidationIf(SHoraVazia, hour.trimmed().isEmpty(), edit);
    RaiseValidationIf(SHoraInvalida, hour.trimmed().size() != 6, edit);
}

void TManEquipamentoECF::ValidateType(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    // The text comes from the type edit itself; the parameter serves the empty check and the
    // error's focus. The comparison is exact, so "ECF-IF" passes and "ECF" does not.
    const QString type = EDT_TFIS_TIPO->Text().trimmed();
    RaiseValidationIf(STipoInvalido,
                      type != QLatin1String("ECF-MR") && type != QLatin1String("ECF-IF") &&
                          type != QLatin1String("ECF-PDV"),
                      edit);
}

void TManEquipamentoECF::ValidateOrderNumber(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    // Another printer with the same order number; the answer is not acted upon.
    QString where =
        QStringLiteral("TFIS_NUMERO_ORDEM=") + SQLNumber(EDT_TFIS_NUMERO_ORDEM->Text().trimmed());
    if (GetState() == 2)
        where +=
            QStringLiteral(" AND TFIS_EQUIPAMENTO_ECF_PK<>") +
            SQLFieldValue(*FQM_->FieldByName(QStringLiteral("TFIS_EQUIPAMENTO_ECF_PK")), false);
    SelectValue(*GetDatabase(), QStringLiteral("TFIS_EQUIPAMENTO_ECF"),
                QStringLiteral("'Código: '||TO_CHAR(TFIS_EQUIPAMENTO_ECF_PK)||' Série: '||"
                               "TFIS_NUMERO_SERIE"),
                where);
}

// Repeats the checks of the edits, because OnValidate does not cover a field the user never
// visited. The first failure raises and stops the save.
void TManEquipamentoECF::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    TPLForceValidateEmpty(EDT_TFIS_NUMERO_SERIE);
    ValidateOrderNumber(EDT_TFIS_NUMERO_ORDEM);
    ValidateType(EDT_TFIS_TIPO);
    TPLForceValidateKeyExist(EDT_TFIS_MODELO_FK);
    TPLForceValidateDate(EDT_TFIS_DATA_CADASTRO);
    ValidateHour(EDT_TFIS_HORA_CADASTRO);
    TPLForceValidateEmpty(EDT_TFIS_VERSAO_FIRMWARE);
    TPLForceValidateDate(EDT_TFIS_DATA_VERSAO);
    ValidateHour(EDT_TFIS_HORA_VERSAO);
    TPLForceValidateTag(EDT_TFIS_ISSQN);
    // A totalizer row still open is checked as leaving it would, and posted, before the save.
    if (CDS_TOTALIZADORES_->IsEditing()) {
        CheckRates();
        // Posted before the test for an empty list, so that a first totalizer still being typed
        // counts as a row.
        CDS_TOTALIZADORES_->Post();
        PNL_MANUT_TOTALIZADOR->setVisible(false);
    }
    RaiseValidationIf(SSemTotalizadores, CDS_TOTALIZADORES_->IsEmpty(), FGrid);
}

// Fills PostSQL with a delete of the printer's totalizers followed by an insert per in-memory row.
// Replacing them all spares tracking which were added, changed, removed or renumbered.
void TManEquipamentoECF::buildPostStatements()
{
    // The totalizers rewritten after the printer row; the values in SQL form, never as display
    // texts.
    const QString key =
        SQLFieldValue(*FQM_->FieldByName(QStringLiteral("TFIS_EQUIPAMENTO_ECF_PK")), false);
    QStringList &post = PostSQL();
    // Without this, the statements of an earlier save, or of an attempt that failed, would be run
    // again with the new ones.
    post.clear();
    // The delete has to come first: the inserts use the same printer key and mostly the same
    // indexes, and would otherwise meet the old rows.
    post << QStringLiteral("DELETE FROM TFIS_EQUIPAMENTO_ECF_TOT WHERE "
                           "TFIS_EQUIPAMENTO_ECF_FK_PK=") +
                key;
    TNQuery &t = *CDS_TOTALIZADORES_;
    // An open row is posted explicitly so that its values are settled before the loop reads them.
    if (t.IsEditing())
        t.Post();
    for (t.First(); !t.Eof(); t.Next())
        post << QStringLiteral("INSERT INTO TFIS_EQUIPAMENTO_ECF_TOT (TFIS_EQUIPAMENTO_ECF_FK_PK,"
                               "TFIS_INDICE_TOTALIZADOR_UKN, TFIS_ALIQUOTA_ICMS, "
                               "TFIS_ALIQUOTA_ISS) VALUES (") +
                    key + QLatin1Char(',') +
                    SQLNumber(QString::number(
                        t.FieldByName(QStringLiteral("TOT_INDICE"))->AsString().toInt())) +
                    QStringLiteral(", ") +
                    SQLFieldValue(*t.FieldByName(QStringLiteral("TOT_ALIQUOTA_ICMS")), false) +
                    QStringLiteral(", ") +
                    SQLFieldValue(*t.FieldByName(QStringLiteral("TOT_ALIQUOTA_ISS")), false) +
                    QLatin1Char(')');
    t.First();
}
