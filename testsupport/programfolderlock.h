#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLockFile>

#include <chrono>

// Held by a test that puts files beside the test binary, where the code under test looks for
// them: the shards of one binary run side by side and share that folder. The lock is taken by
// process, so a shard that died leaves no lock behind.
class ProgramFolderLock
{
public:
    ProgramFolderLock()
        : m_lock(QCoreApplication::applicationDirPath() + QStringLiteral("/.program-folder.lock"))
    {
        m_lock.setStaleLockTime(0); // held as long as a test runs; only a dead holder frees it
        EXPECT_TRUE(m_lock.tryLock(std::chrono::minutes(20)))
            << "the program folder stayed locked by another shard";
    }

private:
    QLockFile m_lock;
};
