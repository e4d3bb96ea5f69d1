/*
 * Lets the user pick a row from a key provider's query and returns one field of it.
 * BrowseKeyProvider refreshes the query if needed, stops with a message when there are no rows,
 * and otherwise runs a TNFBrowse: SetProvider, then SetInitialFilter, then Execute, then Value. In
 * the dialog, the combo box sets the provider's key, typed text moves the current row by that
 * key's first field, and row changes are passed to the provider's hook. Every way of confirming or
 * cancelling handled here goes through Choose, which stores the value and ends the modal loop. Two
 * flags, FSettingText and FFiltering, keep programmatic changes from being taken for user actions.
 */
#include "ui/browse/nbrowse.h"

#include "core/common/ni18n.h"
#include "core/db/ndataset.h"
#include "core/validation/nkeyprovider.h"
#include "ui/edits/ncombobox.h"
#include "ui/edits/nctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nframe.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/wizard/nqueryexportwizard.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QString TABLE = QStringLiteral("NBROWSE");
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

QString Text(const char *key)
{
    return Ti18n::Read(TABLE, QString::fromLatin1(key));
}

// The provider's object-instance hooks are for the browse dialog only.
struct ProviderHooks : TNKeyProvider
{
    // The hooks aren't accessible from outside the provider class. Naming them through this
    // derived struct yields pointers to the base members, which can then be called on any
    // TNKeyProvider; no ProviderHooks object is ever created.
    static void Init(TNKeyProvider &p, QObject *instance)
    {
        (p.*&ProviderHooks::DoInitObjectInstance)(instance);
    }
    static void Call(TNKeyProvider &p, QObject *instance)
    {
        (p.*&ProviderHooks::DoCallObjectInstance)(instance);
    }
    static void Free(TNKeyProvider &p) { (p.*&ProviderHooks::DoFreeObjectInstance)(); }
};

TNPanel *plainPanel(QWidget *parent, const char *name)
{
    auto *p = new TNPanel(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->SetGradient(false);
    p->SetBevelOuter(TBevelCut::bvNone);
    p->SetColor(clWhite);
    return p;
}

TNTilePushButton *button(QWidget *parent, const char *name)
{
    auto *b = new TNTilePushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(94, 30);
    SetTag(b, SchemeTag);
    return b;
}

// Runs its callable when the scope ends, also when an exception is passing through.
template <class F> struct Finally
{
    F f;
    ~Finally() { f(); }
};
// Lets `Finally hide{...}` deduce the lambda's type, which can't be written out by name.
template <class F> Finally(F) -> Finally<F>;

} // namespace

TNFBrowse::TNFBrowse(QWidget *owner) : TBaseDialogForm(owner)
{
    setObjectName(QStringLiteral("NFBrowse"));

    pnlTop = plainPanel(pnlBaseMiddle, "pnlTop");
    lblSearch = new QLabel(pnlTop);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    cbxSearch = new TNComboBox(pnlTop);
    cbxSearch->setObjectName(QStringLiteral("cbxSearch"));
    cbxSearch->setMinimumWidth(200);
    lblSearch->setBuddy(cbxSearch);
    lblValues = new QLabel(pnlTop);
    lblValues->setObjectName(QStringLiteral("lblValues"));
    edtValues = new TNEdit(pnlTop);
    edtValues->setObjectName(QStringLiteral("edtValues"));
    lblValues->setBuddy(edtValues);
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(8, 6, 8, 6);
    top->addWidget(lblSearch);
    top->addWidget(cbxSearch);
    top->addSpacing(12);
    top->addWidget(lblValues);
    top->addWidget(edtValues, 1);

    pnlObject = new TNFrame(pnlBaseMiddle);
    pnlObject->setObjectName(QStringLiteral("pnlObject"));

    grdBrowse = new TNDBGridView(pnlBaseMiddle);
    grdBrowse->setObjectName(QStringLiteral("grdBrowse"));
    grdBrowse->SetDefaultDrawing(false);
    grdBrowse->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdBrowse->setStyleSheet(
        QStringLiteral("QTableView { background: white; }"
                       "QHeaderView::section { background-color: #A7A7A7; color: white; }"));

    auto *middle = new QVBoxLayout(pnlBaseMiddle);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(pnlTop);
    middle->addWidget(pnlObject);
    // The grid takes all spare height. pnlObject above it uses no space until a provider hook
    // gives it a height, because SetProvider sets it to 0.
    middle->addWidget(grdBrowse, 1);

    btnExport = button(pnlBaseBottom, "btnExport");
    btnOk = button(pnlBaseBottom, "btnOk");
    btnCancel = button(pnlBaseBottom, "btnCancel");
    auto *bottom = new QHBoxLayout(pnlBaseBottom);
    bottom->setContentsMargins(8, 6, 8, 6);
    bottom->addWidget(btnExport);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);

    FExportWizard = new TNQueryExportWizard(this);
    FExportWizard->setObjectName(QStringLiteral("FExportWizard"));

    FormCreate();
    SetDialogIcon(QStringLiteral("COM_ICON_FIND48"));
    resize(640, 480);

    // Handlers that call the provider run inside guarded, since an exception must not travel up
    // through Qt's signal delivery.
    connect(cbxSearch, &QComboBox::currentIndexChanged, this, [this](int index) {
        Zemora::guarded([this, index] {
            KeyChanged(index);
            return true;
        });
    });
    cbxSearch->OnExit = [this](QWidget *) {
        Zemora::guarded([this] {
            KeyExit();
            return true;
        });
    };
    // textChanged also fires for setText, which is why SetInitialFilter needs FSettingText.
    connect(edtValues, &QLineEdit::textChanged, this, &TNFBrowse::FilterChanged);
    connect(grdBrowse, &QAbstractItemView::doubleClicked, this, [this] { Choose(true); });
    connect(btnOk, &QPushButton::clicked, this, [this] { Choose(true); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Choose(false); });
    connect(btnExport, &QPushButton::clicked, this, &TNFBrowse::ExportClick);
    // Filtering these three widgets lets the dialog see Esc, Enter and Home before the widgets
    // handle the keys themselves.
    for (QWidget *w : {static_cast<QWidget *>(grdBrowse), static_cast<QWidget *>(edtValues),
                       static_cast<QWidget *>(cbxSearch)})
        w->installEventFilter(this);
}

TNFBrowse::~TNFBrowse() = default;

void TNFBrowse::LoadTexts()
{
    SetDialogHeader(Text("SCaption"));
    lblSearch->setText(Text("SLblSearch"));
    lblValues->setText(Text("SLblValues"));
    btnExport->setText(Text("SBtnExport"));
    btnOk->setText(Text("SBtnOk"));
    btnCancel->setText(Text("SBtnCancel"));
}

TNQuery *TNFBrowse::Query() const
{
    // FProvider is a QPointer, so this also gives null once the provider has been destroyed.
    return FProvider ? FProvider->Query() : nullptr;
}

// The provider must not be null. The order matters: captions and key ids are prepared before
// KeyChanged(0) asks for the id at position 0, and the provider's hook runs last, when the dialog
// is already bound.
void TNFBrowse::SetProvider(TNKeyProvider *provider)
{
    FProvider = provider;
    TNQuery *query = provider->Query();

    QStringList captions;
    provider->GetKeyCaptions(captions);
    {
        // Filling the combo box would emit currentIndexChanged and run KeyChanged before the key
        // ids are built. The first key is applied explicitly further down instead.
        const QSignalBlocker blocker(cbxSearch);
        cbxSearch->clear();
        cbxSearch->addItems(captions);
        cbxSearch->setCurrentIndex(0);
    }
    provider->BuildKeyIdList();

    grdBrowse->SetDataSet(query);
    // Connected after SetDataSet because a Qt view gets a new selection model whenever its model
    // is set, and a connection to the old one would be lost.
    connect(grdBrowse->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TNFBrowse::RowChanged);
    KeyChanged(0);

    SetDialogHeader(provider->Caption.isEmpty() ? Text("SCaption") : provider->Caption);

    // Collapsed before the hook runs, so a provider that adds nothing leaves no gap and one that
    // fills the container can set its own height.
    pnlObject->setFixedHeight(0);
    // A failing hook is ignored here: the dialog can still be used for browsing.
    try {
        ProviderHooks::Init(*provider, this);
    } catch (...) {
    }
}

void TNFBrowse::SetInitialFilter(const QString &text)
{
    FInitialFilter = text;
    // textChanged is delivered during setText, so raising the flag around this one call is enough
    // to keep FilterChanged from moving the row.
    FSettingText = true;
    edtValues->setText(text);
    FSettingText = false;
}

// The answer comes from FOk, not from the modal result, so a close that bypasses Choose counts as
// cancelled.
bool TNFBrowse::Execute()
{
    FOk = false;
    ShowModal();
    // Checked again because the provider may have been destroyed while the modal loop was running.
    if (FProvider) {
        try {
            ProviderHooks::Free(*FProvider);
        } catch (...) {
        }
    }
    return FOk;
}

void TNFBrowse::showEvent(QShowEvent *event)
{
    TBaseDialogForm::showEvent(event);
    if (!FProvider)
        return;
    if (FProvider->AutoSizeView) {
        // Leaves 100 pixels over in each direction: a 1920 x 1080 screen gives a dialog of 1820 x
        // 980.
        if (const QScreen *s = screen())
            resize(s->geometry().width() - 100, s->geometry().height() - 100);
    }
    // With a single key there is nothing to choose.
    cbxSearch->setEnabled(FProvider->KeyList().Count() > 1);
    if (FInitialFilter.trimmed().isEmpty())
        edtValues->setFocus();
    else
        grdBrowse->setFocus();
    // RowChanged ignores changes made before the dialog is visible, so the hook is told about the
    // starting row here.
    Zemora::guarded([this] {
        ProviderHooks::Call(*FProvider, Query());
        return true;
    });
}

// Selects the key at the combo position and loads its fields. FilterChanged searches the first of
// them, so later typing follows the new key.
void TNFBrowse::KeyChanged(int index)
{
    if (!FProvider)
        return;
    const int keyId = FProvider->GetKeyIdAt(index);
    FProvider->SetCurrentKey(keyId);
    FProvider->GetKeyFields(keyId, FKeyFields);
}

void TNFBrowse::KeyExit()
{
    // The new key's sort order applies once the query is reopened.
    if (FProvider && !FProvider->AutoRefresh)
        FProvider->Refresh();
}

// Searches without filtering: no row is hidden, only the current one moves. With "mar" typed, the
// first row whose key field begins with those letters in either case becomes current; without a
// match, or if the search throws, the dialog carries on.
void TNFBrowse::FilterChanged(const QString &text)
{
    TNQuery *query = Query();
    if (FSettingText || !query || FKeyFields.isEmpty())
        return;
    FFiltering = true;
    query->DisableControls();
    try {
        query->Locate(FKeyFields.first()->FieldName(), text, loCaseInsensitive | loPartialKey);
    } catch (...) {
    }
    // Must be reached even after a failed search, to balance DisableControls; the catch above sees
    // to that. FFiltering is cleared afterwards, so row changes signalled while the controls are
    // switched back on are still suppressed.
    query->EnableControls();
    FFiltering = false;
}

void TNFBrowse::RowChanged()
{
    // Skips moves made by the incremental search, which would otherwise call the hook on each
    // typed letter, and moves made before the dialog is shown.
    if (FFiltering || !FProvider || !isVisible())
        return;
    Zemora::guarded([this] {
        ProviderHooks::Call(*FProvider, Query());
        return true;
    });
}

void TNFBrowse::ExportClick()
{
    Zemora::guarded([this] {
        FExportWizard->ExportQuery(Query());
        return true;
    });
}

// The value is read on cancel as well, so callers have to look at the OK flag and not at whether
// Value is set. With a closed or empty query, or an unknown search field, FValue keeps what it
// had.
void TNFBrowse::Choose(bool ok)
{
    FOk = ok;
    const TNQuery *query = Query();
    if (query && query->Active() && !query->IsEmpty()) {
        // FProvider can't be null here, because a non-null query was obtained through it.
        if (const TNField *field = query->FindField(FProvider->GetSearchFieldName(0)))
            FValue = field->Value();
    }
    SetModalResult(ok ? mrOk : mrCancel);
}

bool TNFBrowse::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the key, so the widget doesn't act on it as well. Esc cancels from
    // all three widgets, but Enter confirms only from the grid; in the edit and the combo box it
    // takes its normal course.
    if (event->type() == QEvent::KeyPress &&
        (watched == grdBrowse || watched == edtValues || watched == cbxSearch)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            Choose(false);
            return true;
        }
        if (watched == grdBrowse && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            Choose(true);
            return true;
        }
        // Home in the search edit jumps to the key list and opens it, in place of moving the text
        // cursor.
        if (watched == edtValues && key == Qt::Key_Home) {
            cbxSearch->setFocus();
            cbxSearch->showPopup();
            return true;
        }
    }
    return TBaseDialogForm::eventFilter(watched, event);
}

void TNFBrowse::keyPressEvent(QKeyEvent *event)
{
    // Esc from any control that left it unhandled (the buttons).
    if (event->key() == Qt::Key_Escape) {
        Choose(false);
        return;
    }
    TBaseDialogForm::keyPressEvent(event);
}

// `value` is overwritten whenever the dialog ran, even if it was cancelled, and stays untouched
// when there are no rows.
bool BrowseKeyProvider(TNKeyProvider *provider, QVariant &value, bool reopen,
                       const QString &searchText, bool showWait)
{
    const QString noData = Text("SNoDataFound");
    {
        // Hides the wait window as this block ends, also if Refresh throws, and so before the
        // message or the dialog below appears.
        Finally hide{[] { Wait.Hide(); }};
        // A search text forces a refresh without the wait window, whatever `reopen` and `showWait`
        // say.
        if (!searchText.trimmed().isEmpty()) {
            provider->Refresh();
        } else if (reopen || !provider->Query() || !provider->Query()->Active() ||
                   !provider->Active()) {
            if (showWait)
                Wait.Show(Text("SWait"), false);
            provider->Refresh();
        }
    }
    if (provider->Query()->IsEmpty()) {
        ShowDialog(noData, provider->Caption, doOk, diWarning, dbDefault);
        return false;
    }
    bool ok = false;
    {
        // The inner block destroys the dialog before processEvents, so events left over from its
        // closing are handled before the caller continues.
        TNFBrowse dialog;
        dialog.SetProvider(provider);
        dialog.SetInitialFilter(searchText);
        ok = dialog.Execute();
        // Read only after Execute, since Choose fills the value while the dialog is closing.
        value = dialog.Value();
    }
    QCoreApplication::processEvents();
    return ok;
}
