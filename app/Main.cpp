#include "app/KORVID_InstallerApplication.h"

START_JUCE_APPLICATION (KORVID_InstallerApplication)
