/*
 * Keeps a file path and two flags in static storage, so that a signal handler can act on them
 * without allocating or locking. Ordinary code fills that storage ahead of time; onInterrupt then
 * unlinks the path, ends the open line and raises the signal again.
 */
#include "Interrupt.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <pthread.h>
#include <unistd.h>

namespace acoustic::render
{
namespace
{
constexpr int handled[] = {SIGINT, SIGTERM, SIGHUP};

char removal[PATH_MAX + 1] = {};
volatile std::sig_atomic_t haveRemoval = 0;
volatile std::sig_atomic_t openLine = 0;

void onInterrupt(int signal)
{
    const int savedErrno = errno;
    if (haveRemoval != 0)
        ::unlink(removal);
    if (openLine != 0)
    {
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, "\n", 1);
    }
    // Blocked while the handler runs, the raised signal ends the process with its default
    // action as soon as the handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    errno = savedErrno;
}

sigset_t handledSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : handled)
        sigaddset(&set, s);
    return set;
}
} // namespace

void installInterruptHandler()
{
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Masking all three during the handler keeps a second, different signal from re-entering it.
    for (int s : handled)
        sigaddset(&action.sa_mask, s);
    for (int s : handled)
        sigaction(s, &action, nullptr);
}

void removeOnInterrupt(const juce::String& path)
{
    haveRemoval = 0;
    // The fence stops the compiler from moving the copy ahead of the cleared flag, which would let
    // the handler unlink a partial path.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const char* utf8 = path.toRawUTF8();
    // A path of exactly PATH_MAX bytes still fits, since the buffer has one more for the
    // terminator.
    if (path.isEmpty() || std::strlen(utf8) > PATH_MAX)
        return;
    std::strcpy(removal, utf8);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    haveRemoval = 1;
}

InterruptsHeld::InterruptsHeld()
{
    const auto set = handledSet();
    pthread_sigmask(SIG_BLOCK, &set, &previous);
}

InterruptsHeld::~InterruptsHeld()
{
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void setOpenLine(bool open) noexcept
{
    openLine = open ? 1 : 0;
}
} // namespace acoustic::render
