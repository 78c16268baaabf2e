#pragma once

/** JUCE's list of the installed fonts, built on a thread of its own from the start of the process. The first font
    JUCE looks up makes it read every installed font file; done there, it is done while the main thread connects
    to the display and waits for the desktop's settings, instead of before the first paint. */
class FontScan final
{
public:
    /** Starts the scan, unless root acts for another user's home: root would read the fonts in that home. */
    static void start();

    /** Waits for the scan; nothing may use a font before. Does nothing when none was started. */
    static void finish();

    FontScan() = delete;
};
