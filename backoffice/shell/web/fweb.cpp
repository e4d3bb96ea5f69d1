/*
 * Shows web pages in a form: an editable address combo drives a web view, and the view's load
 * signals drive the status text and the combo's list. Return or a double click in the address goes
 * to OpenAddress, which only starts a load. The list entry and the final status come later, in
 * DocumentComplete, once the view reports the load finished. The constructor opens the start page
 * itself, so its signals are connected before that first load.
 */
#include "shell/web/fweb.h"

#include "core/common/nsys.h"
#include "shell/main/formregistry.h"
#include "ui/graphics/nextctrls.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

namespace {

// The engine's sandbox cannot run as root; it reads this before its first page.
void allowRootWithoutSandbox()
{
    // A variable already set, even to an empty value, is left as it is.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace

void TFWEB::PrepareEngine()
{
    // Qt wants this attribute before the application object is constructed; setting it afterwards
    // is too late.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    allowRootWithoutSandbox();
}

QString TFWEB::StartPage()
{
    // ExePath() has to end in a slash for the join. cleanPath folds the "..", so /opt/app/bin/
    // gives /opt/app/web/offline/index.htm.
    return QDir::cleanPath(ExePath() + QStringLiteral("../web/offline/index.htm"));
}

TFWEB::TFWEB(QWidget *owner) : TTPLCustomForm(owner)
{
    // Covers a form created without PrepareEngine, so it must stay above the creation of the view.
    // After PrepareEngine it changes nothing.
    allowRootWithoutSandbox();
    setObjectName(QStringLiteral("FWEB"));
    setWindowTitle(QStringLiteral("Acesso à Internet / Intranet"));
    auto *layout = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    cbURL = new QComboBox(FClientConteinerPanel);
    cbURL->setObjectName(QStringLiteral("cbURL"));
    cbURL->setEditable(true);
    // Locations are added when their page is complete, not when typed.
    cbURL->setInsertPolicy(QComboBox::NoInsert);
    IExplorer = new QWebEngineView(FClientConteinerPanel);
    IExplorer->setObjectName(QStringLiteral("IExplorer"));
    auto *status = new QHBoxLayout;
    FStatusLabel = new QLabel(QStringLiteral("Status:"), FClientConteinerPanel);
    FStatusLabel->setObjectName(QStringLiteral("FStatusLabel"));
    FStatusValueLabel = new QLabel(QStringLiteral("Pronto"), FClientConteinerPanel);
    FStatusValueLabel->setObjectName(QStringLiteral("FStatusValueLabel"));
    status->addWidget(FStatusLabel);
    status->addWidget(FStatusValueLabel, 1);
    layout->addWidget(cbURL);
    layout->addWidget(IExplorer, 1);
    layout->addLayout(status);

    connect(IExplorer->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) {
                if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                    FAddress = info.url().toString();
                    FStatusValueLabel->setText(QStringLiteral("Carregando..."));
                }
            });
    // The success flag is ignored: a failed load is listed and reported as complete too.
    connect(IExplorer, &QWebEngineView::loadFinished, this,
            [this](bool) { DocumentComplete(IExplorer->url()); });
    cbURL->lineEdit()->installEventFilter(this);
    connect(cbURL->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { OpenAddress(cbURL->currentText()); });
    cbURL->setCurrentText(StartPage());
    OpenAddress(cbURL->currentText());
}

QString TFWEB::Status() const
{
    return FStatusValueLabel->text();
}

void TFWEB::OpenAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return;
    // Text without a scheme is taken as a file under the current directory, whether it exists or
    // not, so a web site needs its scheme typed.
    IExplorer->setUrl(QUrl::fromUserInput(trimmed, QDir::currentPath(), QUrl::AssumeLocalFile));
}

bool TFWEB::eventFilter(QObject *watched, QEvent *event)
{
    // The form filters the application's events from its construction on.
    if (cbURL && watched == cbURL->lineEdit() && event->type() == QEvent::MouseButtonDblClick)
        OpenAddress(cbURL->currentText());
    return TTPLCustomForm::eventFilter(watched, event);
}

void TFWEB::DocumentComplete(const QUrl &url)
{
    // Local pages are listed as plain paths, matching StartPage() and typed paths, while FAddress
    // keeps the file URL. Mixing the two forms would list a page twice.
    const QString location = url.isLocalFile() ? url.toLocalFile() : url.toString();
    int index = cbURL->findText(location);
    if (index < 0) {
        cbURL->addItem(location);
        index = cbURL->count() - 1;
    }
    // Also puts the address reached into the edit field, replacing what was typed there.
    cbURL->setCurrentIndex(index);
    FStatusValueLabel->setText(QStringLiteral("Concluido."));
}

void RegisterWebForm(TFormRegistry &registry)
{
    registry.Register(QStringLiteral("TFWEB"),
                      [](QWidget *owner) -> TNForm * { return new TFWEB(owner); });
}
