#pragma once

#include <juce_core/juce_core.h>

namespace kelmo
{
enum class FileRead
{
    ok,
    missing,    // nothing at that path
    notRegular, // a folder, a FIFO, a device, a socket
    tooLarge,   // more than maxBytes, by its size or by what it delivered
    unreadable, // stat, open or read failed
    incomplete  // delivered fewer bytes than its size promised
};

// Reads the whole of a regular file (a link to one counts) of at most maxBytes into out, and
// nothing else: a FIFO, a device such as /dev/zero or a folder is refused before it is read, so
// no file put in place of an expected one can block the caller or feed it without end. The file
// is opened without blocking and checked again once open, so one swapped in after the first
// check is refused as well; at most maxBytes + 1 bytes are ever read. On failure out is empty
// and error holds a phrase for a message about the file ("is not a regular file").
// Any non-real-time thread.
FileRead readRegularFile(const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out,
                         juce::String& error);
} // namespace kelmo
