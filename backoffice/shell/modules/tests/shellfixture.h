#pragma once

#include "ui/forms/modalpresenter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class TDM_SYSTEM;

// Users of sector 1 for shell tests: the user `id` (re-created, sessions dropped) with
// `password`, linked to `units` (units created when missing, named "LOJA <n>") and holding the
// menu items `rights` of program ZEMORARETAIL in each of them.
void MakeShellUser(int id, const QString &password, const QList<int> &units,
                   const QStringList &rights = {});

// The SQL command tool's login (role and encrypted password) in `folder`, as setup writes it
// for a local install.
void WriteConsultaLogin(const QString &folder);

// Makes `folder` a program folder that the start-up accepts: the connection properties of this
// binary's central database, the SQL command tool's login and a stand-in deploy program (looked for
// in the current directory).
void WriteProgramFolder(const QString &folder);

// While it lives, `folder` is a program folder (WriteProgramFolder) and the working directory, as
// the program runs in its own folder; the previous working directory comes back after.
class ProgramFolderScope
{
public:
    explicit ProgramFolderScope(const QString &folder);
    ~ProgramFolderScope();
    ProgramFolderScope(const ProgramFolderScope &) = delete;
    ProgramFolderScope &operator=(const ProgramFolderScope &) = delete;
    // Whether the working directory could be changed to the folder.
    bool entered() const { return m_entered; }

private:
    QString m_previous;
    bool m_entered = false;
};

// Runs SQL on this binary's central database (set-up outside the code under test).
void ShellSql(const QString &sql);
// The first column of the first row of `query`, as psql prints it.
QString ShellValue(const QString &query);

// DM_SYSTEM in a temporary program folder, its session on this binary's central database,
// logged in through TNSysConnection::Login as user 700 in unit 1, with DM_SEARCH, DM_PARAMS,
// DM_TAG, DM_USRLOG and DM_ACCESS created into their globals. Error reports go to the folder's
// LOG/. Every modal window runs through `presenter`. No form ID noted for the next form is left
// from an earlier test.
class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Logs out and in again as `user` in `unit`; false when the login failed.
    bool LoginAs(int user, int unit);
    TDM_SYSTEM &System() const;

    QTemporaryDir dir;
    std::unique_ptr<Zemora::ScriptedPresenter> presenter;
};

// Loads testsupport/catalogo.sql (of ZEMORA_SOURCE_DIR, else of this source tree) into this
// binary's central database once; the business tests' shared catalogue.
void LoadCatalogo();
