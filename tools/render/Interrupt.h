#pragma once

#include <juce_core/juce_core.h>

#include <csignal>

namespace acoustic::render
{
// An interrupted render (Ctrl-C, SIGTERM, SIGHUP) leaves nothing behind: the handler removes the
// temporary output file named beforehand and ends a progress line left open on the terminal,
// then lets the signal end the process as it would have (so the shell sees the signal). The
// handler does only async-signal-safe work on data prepared in advance.

// Installs the handler for SIGINT, SIGTERM and SIGHUP. Main thread, once.
void installInterruptHandler();

// The file to remove when interrupted; an empty text removes nothing. A signal during the
// change sees no name rather than half of one. Main thread.
void removeOnInterrupt(const juce::String& path);

// Holds the three signals back on the calling thread for its lifetime: one that arrives
// meanwhile is handled at the end, when a file created in between has been named. Main thread,
// before other threads exist.
class InterruptsHeld
{
public:
    InterruptsHeld();
    ~InterruptsHeld();

private:
    sigset_t previous;
    JUCE_DECLARE_NON_COPYABLE(InterruptsHeld)
};

// Whether stderr ends in an unfinished line (a progress bar drawn in place). Any thread,
// real-time safe.
void setOpenLine(bool open) noexcept;
} // namespace acoustic::render
