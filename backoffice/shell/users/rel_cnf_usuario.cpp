/*
 * Prints the user registration check list of one unit, grouped by sector and owner, with an
 * optional second part listing administrators only. NFormCreate reads the current user's role,
 * which decides the panels shown and, through RoleFilter, the users that may be listed or looked
 * up. The selection panels feed GetWhereClause, and the order edit picks the key that sorts FQS_.
 * printDetail then walks FQS_ and starts a new heading whenever the unit, sector or owner changes,
 * so it relies on both sort keys beginning with those three fields.
 */
#include "shell/users/rel_cnf_usuario.h"

#include "core/common/ni18n.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/report/nreport.h"
#include "core/session/nsysconnection.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_listing_header.h"
#include "shell/users/man_usuarios.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int Width = 132;
const QString DocumentName = QStringLiteral("Relatorio de Conferencia do Cadastro de Usuarios");
// The captions start at the columns printRow writes to: Nome at 8, Dt Cad at 40, Dt Expira at 50,
// Senha Expira at 61, Alt. Senha at 75, Env. Mens. at 87 and Default at 99. Move a caption and its
// column together.
const QString ColumnHeader =
    QStringLiteral("Codigo  Nome                            Dt Cad    Dt Expira  Senha Expira  "
                   "Alt. Senha  Env. Mens.  Default  ");

// Returns the object it names, so a control can be created, named and assigned in one expression.
template <class T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// A row of the page: a caption and its control, in a panel of that name.
TNPanel *row(QWidget *client, const char *name, const QString &caption, QWidget *control)
{
    return TTPLEditBuilder::Row(named(new TNPanel(client), name), caption, control, 220);
}

// A key edit over `keys` with the selection grid that collects its keys.
TNPanel *selectionRow(QWidget *client, const char *name, const QString &caption,
                      TNKeyProvider *keys, TNKeyEdit *&edit, TNDBSelection *&selection,
                      const char *editName, const char *selectionName)
{
    // The edit and the grid are handed back through the two reference parameters. They share one
    // key provider, so the grid collects keys of the same kind the edit looks up.
    auto *panel = named(new TNPanel(client), name);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *line = new QHBoxLayout;
    auto *label = new QLabel(caption, panel);
    // The same 220 that row() passes for its captions, so the controls of both kinds of row line
    // up.
    label->setMinimumWidth(220);
    line->addWidget(label);
    edit = named(new TNKeyEdit(panel), editName);
    edit->SetKeyProvider(keys);
    line->addWidget(edit, 1);
    layout->addLayout(line);
    selection = named(new TNDBSelection(panel), selectionName);
    selection->SetKeyProvider(keys);
    selection->setMinimumHeight(80);
    layout->addWidget(selection);
    client->layout()->addWidget(panel);
    return panel;
}

QString centred(const QString &text)
{
    // Pads on the left only: a text of 20 characters gets (132 - 20) / 2 = 56 blanks. A text wider
    // than the page gets none and is returned whole, not cut.
    return QString(std::max(0, int((Width - text.size()) / 2)), QLatin1Char(' ')) + text;
}

} // namespace

TRelCnfUsuarios::TRelCnfUsuarios(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("RelCnfUsuarios"));
    setWindowTitle(QStringLiteral("Relatório de Conferência do Cadastro de Usuários"));
    const Ti18n texts(QStringLiteral("MAN_USUARIOS"));
    SNoSector = texts.Get(QStringLiteral("SNoSector"));
    SNoUser = texts.Get(QStringLiteral("SNoUser"));

    // All joins are inner, so a user whose sector has no row in TBAS_SETOR is not listed. The
    // statement ends inside its WHERE clause, which is why the filters added later can start with
    // AND.
    FQS_->SetSQL(QStringLiteral(
        "SELECT DISTINCT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK, TSYS_USUARIO.TSYS_USUARIO_PK, "
        "TSYS_USUARIO.TSYS_NOME, TSYS_USUARIO.TSYS_DATA_SENHA_EXPIRA, "
        "TSYS_USUARIO.TSYS_SENHA_EXPIRA, TSYS_USUARIO.TSYS_ALTERAR_SENHA, "
        "TSYS_USUARIO.TSYS_DATA_CAD, TSYS_USUARIO.TSYS_ENVIA_MENSAGEM, "
        "TSYS_USUARIO.TSYS_PARAM_DEFAULT, TSYS_USUARIO.TSYS_PROPRIETARIO_FK, "
        "TSYS_USUARIO.TSYS_ADMIN, TSYS_USUARIO.TSYS_SETOR_FK, TBAS_SETOR.TBAS_NOME, "
        "TUND_UNIDADE.TUND_FANTASIA FROM TSYS_USUARIO, TLNK_USUARIO_UNIDADE, TBAS_SETOR, "
        "TUND_UNIDADE WHERE TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = :TLNK_UNIDADE_FK AND "
        "TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = TSYS_USUARIO.TSYS_USUARIO_PK AND "
        "TBAS_SETOR.TBAS_SETOR_PK = TSYS_USUARIO.TSYS_SETOR_FK AND "
        "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = TUND_UNIDADE.TUND_UNIDADE_PK"));
    // Both keys start with unit, sector and owner and differ only in the last field, id or name.
    // printDetail compares each row with the one before, so without this common start the same
    // heading would come up again and again.
    const QString unitSectorOwner =
        QStringLiteral("TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK:TSYS_USUARIO.TSYS_SETOR_FK:"
                       "TSYS_USUARIO.TSYS_PROPRIETARIO_FK:");
    FKO_->KeyList().Strings() = {
        QStringLiteral("0=") + unitSectorOwner + QStringLiteral("TSYS_USUARIO.TSYS_USUARIO_PK"),
        QStringLiteral("1=") + unitSectorOwner + QStringLiteral("TSYS_USUARIO.TSYS_NOME")};
    // The unit is read when the query asks for its parameters, not when the form is built, so a
    // unit typed later is honoured.
    FKO_->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("TLNK_UNIDADE_FK"), FEditUnit->Text().toInt());
    };
    FKO_->OnRequestSQL = [this](TNKeyProvider &, QString &sql) { sql += RoleFilter(); };

    KP_SETOR = NewSectorLookup(this, QRY_SETOR);

    QRY_USUARIO =
        named(new TNQuery(
                  nullptr,
                  QStringLiteral("SELECT DISTINCT TSYS_USUARIO.TSYS_USUARIO_PK, "
                                 "TSYS_USUARIO.TSYS_NOME FROM TSYS_USUARIO, "
                                 "TLNK_USUARIO_UNIDADE WHERE TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK "
                                 "= TSYS_USUARIO.TSYS_USUARIO_PK AND "
                                 "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = :TLNK_UNIDADE_FK"),
                  this),
              "QRY_USUARIO");
    QRY_USUARIO->AddField(QStringLiteral("TSYS_USUARIO_PK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TSYS_USUARIO.TSYS_USUARIO_PK"));
    QRY_USUARIO->AddField(QStringLiteral("TSYS_NOME"), TNFieldType::String, 30)
        ->SetOrigin(QStringLiteral("TSYS_USUARIO.TSYS_NOME"));
    KP_USUARIO = named(new TNKeyProvider(this), "KP_USUARIO");
    KP_USUARIO->SetQuery(QRY_USUARIO);
    KP_USUARIO->KeyList().Strings() = {QStringLiteral("0=TSYS_USUARIO.TSYS_USUARIO_PK"),
                                       QStringLiteral("1=TSYS_USUARIO.TSYS_NOME")};
    KP_USUARIO->SearchField = QStringLiteral("TSYS_USUARIO_PK");
    KP_USUARIO->InfoField = QStringLiteral("TSYS_NOME");
    KP_USUARIO->Caption = QStringLiteral("Consulta de Usuários");
    // The user lookup takes over the listing's two handlers, so it offers only users of the chosen
    // unit that the current role may list. It works because both statements use the same unit
    // parameter and table names; FKO_'s handlers must be set before this point.
    KP_USUARIO->OnSetParams = FKO_->OnSetParams;
    KP_USUARIO->OnRequestSQL = FKO_->OnRequestSQL;

    QS_PROPRIETARIO = named(new TNQuery(nullptr,
                                        QStringLiteral("SELECT TSYS_NOME FROM TSYS_USUARIO WHERE "
                                                       "TSYS_USUARIO_PK = :TSYS_USUARIO_PK"),
                                        this),
                            "QS_PROPRIETARIO");

    // The code tests the letters before the dash: S opens a selection grid, and A picks the order
    // by id.
    TAG_TIPO_SELECAO_M = named(new TNTagProvider(this), "TAG_TIPO_SELECAO_M");
    TAG_TIPO_SELECAO_M->TagList().Strings() = {QStringLiteral("T - Todos"),
                                               QStringLiteral("S - Selecionados")};
    TAG_ORDEM = named(new TNTagProvider(this), "TAG_ORDEM");
    TAG_ORDEM->TagList().Strings() = {QStringLiteral("A - Por Código"),
                                      QStringLiteral("B - Por Nome")};
    auto tagEdit = [this](const char *name, TNTagProvider *provider) {
        auto *e = named(new TNTagEdit, name);
        e->SetTagProvider(provider);
        // Each change of text is reported to the form's change handling, whether it is typed or
        // set by code.
        connect(e, &QLineEdit::textChanged, this, [this, e] { TPLControlChange(e); });
        return e;
    };

    QWidget *main = FSelContent;
    EDT_TIPO_SELECAO_SETOR = tagEdit("EDT_TIPO_SELECAO_SETOR", TAG_TIPO_SELECAO_M);
    PNL_TIPO_SELECAO_SETOR = row(main, "PNL_TIPO_SELECAO_SETOR",
                                 QStringLiteral("Informar Setor(es)"), EDT_TIPO_SELECAO_SETOR);
    PNL_SETOR = selectionRow(main, "PNL_SETOR", QStringLiteral("Setor"), KP_SETOR, EDT_SETOR,
                             DBS_SETOR, "EDT_SETOR", "DBS_SETOR");
    EDT_TIPO_SELECAO_USUARIO = tagEdit("EDT_TIPO_SELECAO_USUARIO", TAG_TIPO_SELECAO_M);
    PNL_TIPO_SELECAO_USUARIO = row(main, "PNL_TIPO_SELECAO_USUARIO",
                                   QStringLiteral("Informar Usuário(s)"), EDT_TIPO_SELECAO_USUARIO);
    PNL_USUARIO = selectionRow(main, "PNL_USUARIO", QStringLiteral("Usuário"), KP_USUARIO,
                               EDT_USUARIO, DBS_USUARIO, "EDT_USUARIO", "DBS_USUARIO");
    EDT_ORDEM = tagEdit("EDT_ORDEM", TAG_ORDEM);
    row(main, "PNL_ORDEM", QStringLiteral("Ordem de Listagem"), EDT_ORDEM);
    // A typed key joins its grid only after it has been found to exist, since a failed validation
    // leaves the handler before AddKey. The init captures are there because C++17 lambdas cannot
    // capture structured bindings directly.
    for (auto [edit, selection] : {std::pair{EDT_SETOR, DBS_SETOR}, {EDT_USUARIO, DBS_USUARIO}})
        edit->OnValidate = [this, edit = edit, selection = selection](QWidget *) {
            ValidateKeyExist(edit);
            selection->AddKey(edit);
        };
    EDT_IMPRIME_RESUMO = tagEdit("EDT_IMPRIME_RESUMO", DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr);
    // This row goes on the defaults panel, not with the selections, and is therefore checked as
    // panel 1 in ValidatePanel.
    PNL_IMPRIME_RESUMO = row(FDefContent, "PNL_IMPRIME_RESUMO",
                             QStringLiteral("Imprime Resumo dos Gerentes?"), EDT_IMPRIME_RESUMO);

    // The report is as wide as the rules and centred lines built from Width; the default header is
    // turned off because printHeader writes its own.
    FReport->setColumns(Width);
    FReport->setLines(59);
    FReport->PrintMode = pmCondensed;
    FReport->RemoveAccents = true;
    FReport->DefaultHeader = false;
    FReport->DocumentName = DocumentName;
    FReport->ReportInfo.ReportName =
        QStringLiteral("Relatório de Conferência do Cadastro de Usuários");
    FReport->ReportInfo.Application = QStringLiteral("Zemora ERP");
    FReport->OnPrintHeader = [this](TNTextReport &r) { printHeader(r); };
    FReport->OnPrintDetail = [this](TNTextReport &r) { printDetail(r); };
    resize(640, 520);
}

void TRelCnfUsuarios::NFormCreate()
{
    // The role is read before the base call because FUseDefault depends on it and has to be set by
    // the time the base builds the form. Without a connection the three fields keep the values
    // they had.
    if (TNSysConnection *c = GetConnection()) {
        FCurrentUser = c->UserID;
        FSuper = c->IsSuperUser(FCurrentUser);
        FAdmin = c->IsAdmin(FCurrentUser);
    }
    FUseUnit = true;
    FUseDefault = FSuper;
    TTPLReportSelectForm::NFormCreate();
    FDefaultButton->setVisible(FSuper);
}

void TRelCnfUsuarios::NFormShow()
{
    TTPLReportSelectForm::NFormShow();
    // The default panel is the super user's only.
    FDefaultButton->setVisible(FSuper);
}

// Puts the form back to its defaults: the connection's unit, all sectors, all users, order by
// name, no summary. Someone who is neither super user nor administrator does not see the two
// selection panels, so both stay at T and RoleFilter alone limits the listing.
void TRelCnfUsuarios::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    if (TNSysConnection *c = GetConnection())
        FEditUnit->SetText(QString::number(c->UnitID));
    EDT_TIPO_SELECAO_SETOR->SetText(QStringLiteral("T"));
    EDT_TIPO_SELECAO_USUARIO->SetText(QStringLiteral("T"));
    EDT_ORDEM->SetText(QStringLiteral("B"));
    EDT_IMPRIME_RESUMO->SetText(QStringLiteral("N"));
    // Only the super user can see this question; for others the answer stays at the N set above,
    // so the summary is not printed.
    PNL_IMPRIME_RESUMO->setVisible(FSuper);
    PNL_TIPO_SELECAO_SETOR->setVisible(FSuper || FAdmin);
    PNL_TIPO_SELECAO_USUARIO->setVisible(FSuper || FAdmin);
    for (TNDBSelection *selection : {DBS_SETOR, DBS_USUARIO}) {
        selection->Initialize();
        selection->Clear();
    }
    // Called directly because textChanged is silent when the text was already T; the grids' panels
    // are thus hidden on each reset.
    ControlChanged(EDT_TIPO_SELECAO_SETOR);
    ControlChanged(EDT_TIPO_SELECAO_USUARIO);
}

void TRelCnfUsuarios::ControlChanged(QObject *sender)
{
    if (sender == EDT_TIPO_SELECAO_SETOR || sender == EDT_TIPO_SELECAO_USUARIO) {
        const bool sectors = sender == EDT_TIPO_SELECAO_SETOR;
        const bool selected = static_cast<TNTagEdit *>(sender)->Text() == QLatin1String("S");
        (sectors ? PNL_SETOR : PNL_USUARIO)->setVisible(selected);
        // Going back to T also empties the grid, so keys that are no longer visible cannot go on
        // filtering the report.
        if (!selected)
            (sectors ? DBS_SETOR : DBS_USUARIO)->Clear();
    } else if (sender == EDT_ORDEM) {
        // Anything but A, an empty text included, selects key 1, the order by name.
        FKO_->SetCurrentKey(EDT_ORDEM->Text() == QLatin1String("A") ? 0 : 1);
    }
}

void TRelCnfUsuarios::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    if (panel == 0) {
        // The tags are checked first, so the tests below compare against a valid letter.
        for (TNTagEdit *tag : {EDT_TIPO_SELECAO_SETOR, EDT_TIPO_SELECAO_USUARIO, EDT_ORDEM})
            ValidateTag(tag);
        // Choosing S promises at least one key; an empty grid is refused here, with the sector
        // edit passed as the control concerned. The users' check below follows the same rule.
        RaiseValidationIf(
            SNoSector, EDT_TIPO_SELECAO_SETOR->Text() == QLatin1String("S") && DBS_SETOR->IsEmpty(),
            EDT_SETOR);
        RaiseValidationIf(SNoUser,
                          EDT_TIPO_SELECAO_USUARIO->Text() == QLatin1String("S") &&
                              DBS_USUARIO->IsEmpty(),
                          EDT_USUARIO);
    } else if (panel == 1) {
        ValidateTag(EDT_IMPRIME_RESUMO);
    }
}

// Builds the condition that limits the users by role, added to both the listing and the user
// lookup. The super user sees everyone, or the chosen sectors; an administrator sees the users he
// owns and himself; anyone else sees only himself. Each non-empty result starts with AND, so it
// can only follow an existing WHERE clause.
QString TRelCnfUsuarios::RoleFilter() const
{
    const QString me = QString::number(FCurrentUser);
    if (FSuper) {
        // The list is tested again after it is read, because an empty one would produce "IN ()",
        // which is not valid SQL.
        const QString sectors = DBS_SETOR->IsEmpty() ? QString() : DBS_SETOR->GetValueList();
        return sectors.isEmpty() ? QString()
                                 : QStringLiteral(" AND TSYS_USUARIO.TSYS_SETOR_FK IN (") +
                                       sectors + QStringLiteral(") ");
    }
    // For administrator 12 and unit 3 this gives, in short, AND ((owner = 12) OR ((user = 12) AND
    // (unit = 3))). The outer parentheses are essential: AND binds tighter than OR, so without
    // them the second half would escape the conditions that come before.
    if (FAdmin)
        return QStringLiteral(" AND ((TSYS_USUARIO.TSYS_PROPRIETARIO_FK = ") + me +
               QStringLiteral(")") + QStringLiteral(" OR  ((TSYS_USUARIO.TSYS_USUARIO_PK = ") + me +
               QStringLiteral(") ") +
               QStringLiteral(" AND (TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = ") +
               SQLNumber(QString::number(FEditUnit->Text().toInt())) + QStringLiteral(")))");
    return QStringLiteral(" AND (TSYS_USUARIO.TSYS_USUARIO_PK = ") + me + QStringLiteral(")");
}

// Adds one AND term for each grid that yields a filter, sectors before users. The text is cleared
// first, so terms from an earlier run do not pile up, and with no filter at all it stays empty.
void TRelCnfUsuarios::GetWhereClause(QString &text)
{
    text.clear();
    for (TNDBSelection *selection : {DBS_SETOR, DBS_USUARIO}) {
        QString filter;
        SelectionFilterSQL(selection, filter);
        if (!filter.isEmpty())
            text += QStringLiteral(" AND ") + filter;
    }
}

QString TRelCnfUsuarios::ownerName(int owner)
{
    // One query serves all owners, reopened with each id and closed after the name is read.
    // printDetail asks for a name only when it writes a heading, not for every row.
    OpenQuery(*QS_PROPRIETARIO, owner);
    const QString name =
        QS_PROPRIETARIO->IsEmpty()
            ? QString()
            : QS_PROPRIETARIO->FieldByName(QStringLiteral("TSYS_NOME"))->AsString();
    QS_PROPRIETARIO->Close();
    return name;
}

QString TRelCnfUsuarios::tagName(const QString &field) const
{
    // Trimmed because a padded column value would not match its tag. An empty value, an unknown
    // one or a missing DM_TAG prints as blank.
    const QString value = FQS_->FieldByName(field)->AsString().trimmed();
    QString entry;
    if (value.isEmpty() || !DM_TAG || !DM_TAG->TAG_SIM_NAO->TagList().FindEntry(value, entry))
        return QString();
    return TNTag::ExtractName(entry);
}

void TRelCnfUsuarios::printHeader(TNTextReport &r)
{
    // The line is taken once and the four writes are offsets from it, so they do not depend on how
    // writing moves the current line.
    const int l = r.CurrentLine();
    QString unit;
    if (TNSysConnection *c = GetConnection())
        unit = SelectValue(*GetDatabase(), QStringLiteral("TUND_UNIDADE"),
                           QStringLiteral("TUND_FANTASIA"),
                           QStringLiteral("TUND_UNIDADE_PK = %1").arg(c->UnitID));
    QString order;
    TAG_ORDEM->TagList().FindEntry(EDT_ORDEM->Text(), order);
    r.WriteText(l, 0, QString(Width, QLatin1Char('-')));
    r.WriteText(l + 1, 0, centred(ListingTitle(r, unit, DocumentName.toUpper())));
    r.WriteText(l + 2, 0, centred(QStringLiteral("Ordem: ") + TNTag::ExtractName(order)));
    r.WriteText(l + 3, 0, QString(Width, QLatin1Char('-')));
}

void TRelCnfUsuarios::printColumnHeader(TNTextReport &r)
{
    // Here each write goes one below the current line, read afresh, so the rule lands under the
    // captions.
    r.WriteText(r.CurrentLine() + 1, 0, ColumnHeader);
    r.WriteText(r.CurrentLine() + 1, 0, QString(Width, QLatin1Char('-')));
}

// Writes the current row of FQS_ on the next line, at the columns laid out in ColumnHeader. The
// administrator flag at column 108 is written for the summary only.
void TRelCnfUsuarios::printRow(TNTextReport &r, bool withAdmin)
{
    auto text = [this](const char *field) { return FQS_->FieldByName(QLatin1String(field)); };
    auto date = [&](const char *field) {
        const QDateTime value = text(field)->Value().toDateTime();
        // A missing date prints as ten blanks, the width of dd/MM/yyyy.
        return value.isValid() ? value.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    };
    const int l = r.CurrentLine() + 1;
    // Ids are aligned on the right in columns 1 to 5, so 42 is written as three blanks and 42.
    r.WriteText(l, 1, text("TSYS_USUARIO_PK")->AsString().rightJustified(5));
    r.WriteText(l, 8, text("TSYS_NOME")->AsString().leftJustified(30), 30);
    r.WriteText(l, 40, date("TSYS_DATA_CAD").leftJustified(10));
    r.WriteText(l, 50, date("TSYS_DATA_SENHA_EXPIRA").leftJustified(10));
    r.WriteText(l, 61, tagName(QStringLiteral("TSYS_SENHA_EXPIRA")));
    r.WriteText(l, 75, tagName(QStringLiteral("TSYS_ALTERAR_SENHA")));
    r.WriteText(l, 87, tagName(QStringLiteral("TSYS_ENVIA_MENSAGEM")));
    r.WriteText(l, 99, tagName(QStringLiteral("TSYS_PARAM_DEFAULT")));
    if (withAdmin)
        r.WriteText(l, 108, tagName(QStringLiteral("TSYS_ADMIN")));
}

// Prints the listing in one pass, comparing each row with the previous one. Take rows of unit 1
// and sector 2 with owners 5, 5 and 6: the first prints unit, sector, administrator and captions,
// the second only its own line, and the third a rule, its administrator and the captions again.
void TRelCnfUsuarios::printDetail(TNTextReport &r)
{
    auto value = [this](const char *field) {
        return FQS_->FieldByName(QLatin1String(field))->AsInteger();
    };
    bool first = true;
    int unit = 0, sector = 0, owner = 0;
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        // The flag is needed because unit, sector and owner start at 0, which a real row could
        // also hold; it makes the first row print all its headings.
        const bool newUnit = first || value("TLNK_UNIDADE_FK") != unit;
        if (newUnit) {
            // Each unit starts on its own page, but the first stays on the page already begun.
            if (!first)
                r.NewPage();
            r.WriteText(r.CurrentLine() + 1, 0,
                        centred(QStringLiteral("Unidade: ") +
                                FQS_->FieldByName(QStringLiteral("TUND_FANTASIA"))->AsString()));
        } else if (value("TSYS_PROPRIETARIO_FK") != owner || value("TSYS_SETOR_FK") != sector) {
            // Two lines down leaves a blank line between the last user of a group and the rule.
            r.WriteText(r.CurrentLine() + 2, 0, QString(Width, QLatin1Char('-')));
        }
        if (newUnit || value("TSYS_SETOR_FK") != sector)
            r.WriteText(r.CurrentLine() + 1, 0,
                        QStringLiteral("Setor:........ ") +
                            FQS_->FieldByName(QStringLiteral("TBAS_NOME"))->AsString());
        if (newUnit || value("TSYS_PROPRIETARIO_FK") != owner) {
            r.WriteText(r.CurrentLine() + 1, 0,
                        QStringLiteral("Administrador: ") +
                            ownerName(value("TSYS_PROPRIETARIO_FK")));
            r.WriteText(r.CurrentLine() + 1, 0, QString());
            printColumnHeader(r);
        }
        // Remembered only after all the comparisons above; any earlier and a change would go
        // unnoticed.
        unit = value("TLNK_UNIDADE_FK");
        sector = value("TSYS_SETOR_FK");
        owner = value("TSYS_PROPRIETARIO_FK");
        first = false;
        printRow(r, false);
    }
    // Without the summary the report closes here, also when no row was read.
    if (EDT_IMPRIME_RESUMO->Text() != QLatin1String("S")) {
        r.WriteText(r.CurrentLine() + 2, 0,
                    QString(5, QLatin1Char('-')) + QStringLiteral("Fim") +
                        QString(20, QLatin1Char('-')));
        return;
    }

    // The administrators' summary, read again from the start.
    if (!first)
        r.NewPage();
    // Reset because unit still holds the last unit of the first pass; otherwise an administrator
    // of that same unit would be printed without a heading.
    first = true;
    TNSysConnection *c = GetConnection();
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        // Other users are skipped before the unit is compared, so a unit without administrators
        // gets neither page nor heading.
        if (!c->IsAdmin(value("TSYS_USUARIO_PK")))
            continue;
        if (first || value("TLNK_UNIDADE_FK") != unit) {
            if (!first)
                r.NewPage();
            r.WriteText(r.CurrentLine() + 1, 0,
                        centred(QStringLiteral("Unidade: ") +
                                FQS_->FieldByName(QStringLiteral("TUND_FANTASIA"))->AsString()));
            r.WriteText(r.CurrentLine() + 1, 0, QString(Width, QLatin1Char('-')));
            r.WriteText(r.CurrentLine() + 1, 0,
                        centred(QStringLiteral("***          ADMINISTRADORES          ***")));
            r.WriteText(
                r.CurrentLine() + 1, 0,
                centred(QStringLiteral("SUPERVISOR: ") + ownerName(value("TSYS_PROPRIETARIO_FK"))));
            r.WriteText(r.CurrentLine() + 1, 0, QString(Width, QLatin1Char('-')));
            printColumnHeader(r);
        }
        unit = value("TLNK_UNIDADE_FK");
        first = false;
        printRow(r, true);
    }
    // Written even if the second pass found no administrator, so the report always ends with a
    // closing line.
    r.WriteText(r.CurrentLine() + 2, 0, QStringLiteral("-- Fim ") + QString(50, QLatin1Char('-')));
}
