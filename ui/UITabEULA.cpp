#include "ui/UITabEULA.h"

#include "BinaryData.h"

// Builds the licence page: a read-only, scrolling, word-wrapped editor filled once with the
// licence text bundled into the binary.
UITabEULA::UITabEULA (Theme& themeToUse, Data& dataToUse)
    : UITab ("UITabEULA", themeToUse, dataToUse, "End User License Agrement")
{
    addAndMakeVisible (licenseText);
    licenseText.setBounds (12, 50, 576, 298);
    licenseText.setMultiLine (true, true);
    licenseText.setScrollbarsShown (true);
    // Read with the keys; selecting it all at each visit would only hide the text under the highlight.
    licenseText.setSelectAllWhenFocused (false);
    licenseText.setTitle ("Licence agreement");
    licenseText.setDescription ("Read-only. The arrow keys, Page Up, Page Down, Home and End scroll it; Return "
                                "accepts it and goes on.");
    licenseText.setFont (theme.fonts["THEME_FONT_DEFAULT_CAPTION"].font.withHeight (14.0f));

    // Reads the bundled bytes in place, without copying the block first.
    juce::MemoryInputStream in (BinaryData::licenseAgreement_txt, (size_t) BinaryData::licenseAgreement_txtSize, false);
    licenseText.setText (in.readString(), false);
    // Puts the view at the start of the text, with nothing selected.
    licenseText.moveCaretToTop (false);
}
