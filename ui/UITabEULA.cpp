#include "ui/UITabEULA.h"

#include "BinaryData.h"

UITabEULA::UITabEULA (Theme& themeToUse, Data& dataToUse)
    : UITab ("UITabEULA", themeToUse, dataToUse, "End User License Agrement")
{
    addAndMakeVisible (licenseText);
    licenseText.setBounds (12, 50, 576, 298);
    licenseText.setMultiLine (true, true);
    licenseText.setScrollbarsShown (true);
    // Never focused and read-only, so neither typing nor a paste can alter the agreement.
    licenseText.setWantsKeyboardFocus (false);
    licenseText.setReadOnly (true);
    licenseText.setCaretVisible (false);
    licenseText.setFont (theme.fonts["THEME_FONT_DEFAULT_CAPTION"].font.withHeight (14.0f));

    juce::MemoryInputStream in (BinaryData::licenseAgreement_txt, (size_t) BinaryData::licenseAgreement_txtSize, false);
    licenseText.setText (in.readString(), false);
    licenseText.moveCaretToTop (false);
}
