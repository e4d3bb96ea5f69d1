#pragma once

#include "shell/main/main_form.h"

#include <QString>

class TFormRegistry;
class TNForm;

// The program's main window over a test's registry, as the start-up leaves it: constructed,
// shown and active. It closes without its exit handlers when the test ends.
class TestMainWindow
{
public:
    explicit TestMainWindow(const TFormRegistry &registry);
    ~TestMainWindow();
    TestMainWindow(const TestMainWindow &) = delete;
    TestMainWindow &operator=(const TestMainWindow &) = delete;

    // Opens the form registered as `className` as a task of the window, from the menu item
    // `formId` when one is given; the task's form, or nullptr when none opened.
    TNForm *OpenTask(const QString &className, const QString &formId = QString());
    // The same, as the form's class; nullptr when the task is not an F.
    template <class F> F *OpenTask(const QString &className, const QString &formId = QString())
    {
        return dynamic_cast<F *>(OpenTask(className, formId));
    }

    TMainForm main;
};
