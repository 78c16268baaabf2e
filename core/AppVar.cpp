/*
 * Keeps the four identity strings in one static struct, read through const references to its
 * members; set replaces all four together.
 */
#include "core/AppVar.h"

AppVar::Values AppVar::values;
const juce::String& AppVar::companyName = AppVar::values.company;
const juce::String& AppVar::productName = AppVar::values.product;
const juce::String& AppVar::version = AppVar::values.version;
const juce::String& AppVar::buildNo = AppVar::values.buildNo;

void AppVar::set (const juce::String& company, const juce::String& product, const juce::String& productVersion,
                  const juce::String& build)
{
    values = { company, product, productVersion, build };
}
