#pragma once

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QString>

// A folder this thread cannot create, replace or remove files in while the object lives: its
// write permissions taken away and, for a test running as root, the capabilities that override
// them left out of the thread's effective set (both given back on destruction).
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path) : m_path(QFile::encodeName(path))
    {
        struct stat st = {};
        if (::stat(m_path.constData(), &st) == 0) {
            m_mode = st.st_mode & 07777;
            ::chmod(m_path.constData(), m_mode & ~mode_t(0222));
        }
        if (capabilities(m_saved, false)) {
            __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
            lowered[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_FOWNER));
            m_lowered = capabilities(lowered, true);
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_lowered)
            capabilities(m_saved, true);
        if (m_mode)
            ::chmod(m_path.constData(), m_mode);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

private:
    static bool capabilities(__user_cap_data_struct (&data)[2], bool set)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
    }

    QByteArray m_path;
    mode_t m_mode = 0;
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};
