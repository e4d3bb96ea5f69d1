#pragma once

#include "ui/wizard/nexportwizardpages.h"

#include <QObject>
#include <QPointer>

#include <memory>

class TNQuery;
class TNWizard;
class TWizardPageList;

// Exports the rows of an open query to a delimited text file through a two-page wizard: page 1
// chooses and orders the fields, page 2 the destination and format; the file is written on the
// wizard's worker from a snapshot of the rows taken on the UI thread when the run starts.
//
//     TNQueryExportWizard wizard(form);
//     wizard.ExportQuery(query);   // 1 after a completed export, 2 when the user left
class TNQueryExportWizard : public QObject
{
public:
    explicit TNQueryExportWizard(QObject *owner = nullptr);
    ~TNQueryExportWizard() override;

    TNQuery *Query() const { return FQuery; }
    void SetQuery(TNQuery *query) { FQuery = query; }

    // No query, or a query closed, editing or without rows: the validation message and the
    // silent abort; otherwise the wizard's modal result.
    int Execute();
    int ExportQuery(TNQuery *query);

    TNWizard &Wizard() { return *FWizard; }
    // The pages of the running wizard (nullptr outside Execute).
    TExportWizardPage1 *Page1() const { return FPage1; }
    TExportWizardPage2 *Page2() const { return FPage2; }

private:
    void AddPages(TWizardPageList &pages);
    void BeforeExecute(bool &accept);
    void ExecuteExport();
    void Finish();
    void BeforeCancel(bool &accept);

    QPointer<TNQuery> FQuery;
    TNWizard *FWizard;
    TNExportFieldList FFields;
    // The run's inputs, fixed on the UI thread before the worker starts.
    std::unique_ptr<TNQuery> FSnapshot;
    TExportOptions FOptions;
    QPointer<TExportWizardPage1> FPage1;
    QPointer<TExportWizardPage2> FPage2;
};
