#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

/** What only the file system's services tell about an open item on Windows, each in a request of its own (wine
    answers them in its server, the volume in its mount manager, another process): the volume it lies on, its owner,
    and whether this process may do something there. While a FolderCache lives on the thread, each is asked once per
    folder; otherwise every time. */
class FolderFacts final
{
public:
    struct Volume
    {
        juce::uint32 serial = 0;
        /** Known only when asked for: a request of its own. */
        bool readOnly = false;
    };

    /** The volume of the item open at handle; whether it is read-only too when readOnlyToo. path is the \\?\ path it
        was opened by (empty when not known), itself whether it was opened as the entry at that path (no link at the
        last name followed); folder and reparse say what the item is. False with errno set when the volume cannot be
        asked. */
    static bool volumeOf (void* handle, const std::wstring& path, bool itself, bool folder, bool reparse,
                          bool readOnlyToo, Volume& volume);

    /** The AccountNumber of the owner of the item open at handle (which needs READ_CONTROL), or
        AccountNumber::unknown. A folder is known by its volume's serial and its index on it, so that a folder put in
        another's place is asked anew. */
    static juce::uint32 ownerOf (void* handle, bool folder, juce::uint32 serial, juce::uint64 index);

    /** Whether the access control list of the item open at handle (opened with READ_CONTROL) grants this process
        every right in desired; the item is known by its volume's serial and its index on it. */
    static bool grants (void* handle, juce::uint32 serial, juce::uint64 index, unsigned long desired);

    /** Where one of Windows' known folders lies (KnownFolder::Which, as a number): ask's answer, asked once while
        answers are kept. The shell reads, and under wine writes, several registry values for each. */
    static juce::File knownFolder (int which, const std::function<juce::File()>& ask);

    /** Notes a folder this process just made at path (\\?\ form): it lies on the volume of the folder that holds it. */
    static void made (const std::wstring& path);

    /** Starts keeping answers on this thread; true when this call started it (FolderCache). */
    static bool keep();
    /** Forgets every answer kept on this thread and stops keeping them. */
    static void forget();

    FolderFacts() = delete;
};
