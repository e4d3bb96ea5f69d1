#pragma once

// The outside libraries link nothing of the program: their own copy of its file rule. A file
// they name themselves is replaced, never written through: a new file beside it (created
// exclusively), renamed over the name once whole.
#include <cerrno>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace external {

// Writes `bytes` as the file `path`, whole or not at all; false when it could not.
inline bool replaceFile(const std::string &path, const std::string &bytes)
{
    std::random_device random;
    std::string partial;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        partial = path + '.' + std::to_string(random());
        // The mode of a new file under the umask, as an ordinary write would give it.
        fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += std::size_t(n);
        else
            ok = n < 0 && errno == EINTR;
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(partial.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(partial.c_str());
    return ok;
}

} // namespace external
