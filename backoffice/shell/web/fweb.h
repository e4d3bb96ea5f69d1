#pragma once

#include "shell/templates/tpl_custom_form.h"

#include <QString>

class QComboBox;
class QLabel;
class QUrl;
class QWebEngineView;
class TFormRegistry;

// A small web browser: the address combo, the page and a status strip.
class TFWEB : public TTPLCustomForm
{
public:
    explicit TFWEB(QWidget *owner = nullptr);

    // What the engine needs before the application object exists: shared GL contexts and, for
    // the root user, no sandbox (the engine refuses to start as root with one).
    static void PrepareEngine();
    // The installation's offline start page: web/offline/index.htm beside the bin folder.
    static QString StartPage();

    void OpenAddress(const QString &address);
    QString Status() const;
    // The address of the last navigation started.
    QString Address() const { return FAddress; }

    QComboBox *cbURL = nullptr;
    QWebEngineView *IExplorer = nullptr;
    QLabel *FStatusLabel = nullptr;
    QLabel *FStatusValueLabel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DocumentComplete(const QUrl &url);

    QString FAddress;
};

// Registers the web form under "TFWEB", the class the main window's web button opens.
void RegisterWebForm(TFormRegistry &registry);
