#pragma once

#include <QObject>

// The access data module: the menu rights of the logged-in user.
class TDM_ACCESS : public QObject
{
public:
    explicit TDM_ACCESS(QObject *owner = nullptr);
    ~TDM_ACCESS() override;
};

extern TDM_ACCESS *DM_ACCESS;
