#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TNBackgroundWorker;
class TUpdateManager;

// The deploy program's module: runs one update on a worker thread behind the wait window and
// shows the reason when it fails.
class TDmMain
{
public:
    TDmMain();
    ~TDmMain();

    std::unique_ptr<TNBackgroundWorker> Worker;
    std::unique_ptr<TUpdateManager> Updater;

    // Applies the update named by the first argument (the others are ignored); without one it
    // does nothing. False when the update failed (its reason was shown).
    bool Update(const QStringList &arguments);

private:
    void DataModuleCreate();
    void WorkerExecute();
    void WorkerFinish();

    QString m_parameter;
    QString SAlertHeader, SUpdateWait, SUpdateError; // of the table DM_MAIN
};
