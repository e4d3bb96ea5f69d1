#include "core/common/nfiles.h"
#include "deploy/dm_main.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/modalpresenter.h"
#include "ui/zemoraui.h"

namespace {

// Unattended runs (the program's own tests): every message box is closed at once and its
// header, text and buttons are appended to the file named by ZEMORA_DEPLOY_MESSAGE_LOG.
class MessageLog : public Zemora::ScriptedPresenter
{
public:
    explicit MessageLog(const QString &file) : m_file(file) {}

    int run(const Zemora::ModalCall &call) override
    {
        const int result = ScriptedPresenter::run(call);
        const Zemora::ModalRecord &r = records().last();
        AppendToFile(m_file, (r.header + QLatin1Char('\n') + r.buttons.join(QLatin1Char('|')) +
                              QLatin1Char('\n') + r.text + QStringLiteral("\n\f\n"))
                                 .toUtf8());
        return result;
    }

private:
    QString m_file;
};

} // namespace

int main(int argc, char **argv)
{
    ZemoraApplication app(argc, argv);
    ZemoraUi::applyApplicationDefaults(app);

    std::unique_ptr<MessageLog> messageLog;
    const QString logFile = qEnvironmentVariable("ZEMORA_DEPLOY_MESSAGE_LOG");
    if (!logFile.isEmpty())
        messageLog = std::make_unique<MessageLog>(logFile);

    TDmMain dm;
    return dm.Update(app.arguments().mid(1)) ? 0 : 1;
}
