#include "core/AppVar.h"

juce::String AppVar::companyName;
juce::String AppVar::productName;
juce::String AppVar::version;
juce::String AppVar::buildNo;
