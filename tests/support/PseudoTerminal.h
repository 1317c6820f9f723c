#pragma once

// A pseudo-terminal of a given size for a program under test or benchmark: the program writes
// into its far end (QProcess::setStandardOutputFile(path())) as into a terminal, raw, so that a
// newline stays a newline; the test reads what arrives.

#include <QByteArray>
#include <QString>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

class PseudoTerminal {
public:
    PseudoTerminal(int columns, int rows)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        char name[128] = {};
        if (::ptsname_r(master_, name, sizeof name) != 0)
            return;
        path_ = QString::fromLocal8Bit(name);
        winsize size{};
        size.ws_col = (unsigned short)columns;
        size.ws_row = (unsigned short)rows;
        ::ioctl(master_, TIOCSWINSZ, &size);
        // Held open here, so that the program's end leaves what it wrote readable.
        far_ = ::open(name, O_RDWR | O_NOCTTY);
        termios raw{};
        if (far_ >= 0 && ::tcgetattr(far_, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(far_, TCSANOW, &raw);
        }
    }
    ~PseudoTerminal()
    {
        if (far_ >= 0)
            ::close(far_);
        if (master_ >= 0)
            ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isValid() const { return master_ >= 0 && far_ >= 0; }
    QString path() const { return path_; }

    // Reads what has arrived, waiting up to timeoutMs for something; all read so far.
    const QByteArray& read(int timeoutMs)
    {
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) == 1) {
            char buffer[4096];
            const ssize_t count = ::read(master_, buffer, sizeof buffer);
            if (count > 0)
                read_.append(buffer, count);
        }
        return read_;
    }
    // What the program wrote until it holds `wanted` (30 s at most).
    QString readUntil(const QString& wanted)
    {
        const QByteArray bytes = wanted.toUtf8();
        for (int waited = 0; waited < 30000 && !read_.contains(bytes); waited += 100)
            read(100);
        return QString::fromUtf8(read_);
    }

private:
    int master_ = -1;
    int far_ = -1;
    QString path_;
    QByteArray read_;
};
