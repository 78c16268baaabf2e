#include "install/lifecycle/BundleVersion.h"

#include "core/ProductLayout.h"
#include "core/TextValue.h"
#include "platform/SmallFile.h"

#include <cstring>

namespace
{
/** Whether the elements nest no deeper than limit; the XML reader recurses once per level. */
bool nestsShallowly (const juce::String& text, int limit)
{
    int depth = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p != '<')
            continue;

        const auto next = *(p + 1);

        if (next == '/')
            --depth;
        else if (next != '?' && next != '!' && ++depth > limit)
            return false;
    }

    return true;
}

/** Whether every "&" starts one of XML's five named entities or a character reference. JUCE's XML reader steps
    past the end of its text on a hexadecimal reference cut short there. */
bool entitiesAreWellFormed (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p != '&')
            continue;

        auto q = p + 1;
        bool named = false;

        for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (q.compareUpTo (juce::CharPointer_ASCII (name), (int) std::strlen (name)) == 0)
                named = true;

        if (named)
            continue;

        if (*q++ != '#')
            return false;

        const bool hex = *q == 'x';

        if (hex)
            ++q;

        int digits = 0;

        for (; hex ? juce::CharacterFunctions::getHexDigitValue (*q) >= 0 : juce::CharacterFunctions::isDigit (*q); ++q)
            ++digits;

        if (digits == 0 || digits > (hex ? 8 : 12) || *q != ';')
            return false;
    }

    return true;
}

/** Whether JSON text stays where JUCE's JSON reader is safe: arrays and objects nested no deeper than depthLimit (the
    reader recurses once per level), no run of more than 18 digits outside strings (the reader gathers a number's
    digits in a 64-bit integer before it looks for a fraction or an exponent) and no exponent of more than 9 digits
    (gathered in an int). Past those, it overflows. */
bool jsonIsTame (const juce::String& text, int depthLimit)
{
    int depth = 0;
    int digits = 0;
    int digitLimit = 0;
    bool inString = false;
    juce::juce_wchar before = 0, beforeThat = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (! inString && juce::CharacterFunctions::isDigit (c))
        {
            if (digits == 0)
            {
                const auto isE = [] (juce::juce_wchar x) { return x == 'e' || x == 'E'; };
                const bool exponent = isE (before) || ((before == '+' || before == '-') && isE (beforeThat));
                digitLimit = exponent ? 9 : 18;
            }

            if (++digits > digitLimit)
                return false;
        }
        else
        {
            digits = 0;
        }

        beforeThat = before;
        before = c;

        if (inString)
        {
            if (c == '\\')
            {
                if ((++p).isEmpty())
                    break;
            }
            else if (c == '"')
            {
                inString = false;
            }
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > depthLimit)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return true;
}

juce::String stringAfterKey (const juce::XmlElement& dict, const juce::String& key)
{
    for (auto* child = dict.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->hasTagName ("key") && child->getAllSubText().trim() == key)
        {
            auto* value = child->getNextElement();
            return value != nullptr && value->hasTagName ("string") ? value->getAllSubText().trim() : juce::String();
        }
    }

    return {};
}
} // namespace

Version BundleVersion::fromPropertyList (const juce::String& text)
{
    if (text.startsWith ("bplist") || ! nestsShallowly (text, 32))
        return {};

    // JUCE's XML reader loops for ever on a processing instruction followed by text inside an element. A bundle
    // description holds none but the declaration at its start.
    const auto afterDeclaration =
        text.trimStart().startsWith ("<?xml") ? text.fromFirstOccurrenceOf ("?>", false, false) : text;

    if (afterDeclaration.contains ("<?") || ! entitiesAreWellFormed (text))
        return {};

    const auto root = juce::parseXML (text);

    if (root == nullptr || ! root->hasTagName ("plist"))
        return {};

    const auto* dict = root->getChildByName ("dict");

    if (dict == nullptr)
        return {};

    for (const auto* key : { "CFBundleShortVersionString", "CFBundleVersion" })
        if (const Version version (stringAfterKey (*dict, key)); version.isSet())
            return version;

    return {};
}

Version BundleVersion::fromPropertyList (const void* data, size_t size)
{
    // A binary property list starts with this magic and holds zero bytes; it is not text.
    if (size >= 6 && std::memcmp (data, "bplist", 6) == 0)
        return {};

    // Bytes that are not UTF-8 would lead JUCE's XML reader past the end of its buffer.
    const auto text = TextValue::fromUtf8 (data, size);
    return text ? fromPropertyList (*text) : Version();
}

Version BundleVersion::fromModuleInfo (const juce::String& text)
{
    if (! jsonIsTame (text, 32))
        return {};

    juce::var info;

    if (juce::JSON::parse (text, info).failed() || ! info.isObject())
        return {};

    const auto versionOf = [] (const juce::var& object)
    { return object["Version"].isString() ? Version (object["Version"].toString()) : Version(); };

    if (const auto own = versionOf (info); own.isSet())
        return own;

    if (const auto* classes = info["Classes"].getArray())
        for (const auto& entry : *classes)
            if (entry.isObject() && entry["Category"].isString()
                && entry["Category"].toString() == "Audio Module Class")
                return versionOf (entry);

    return {};
}

Version BundleVersion::fromModuleInfo (const void* data, size_t size)
{
    const auto text = TextValue::fromUtf8 (data, size);
    return text ? fromModuleInfo (*text) : Version();
}

Version BundleVersion::read (const juce::File& vst3Folder) { return read (vst3Folder, BundleLayout::description()); }

Version BundleVersion::read (const juce::File& vst3Folder, BundleLayout::Description description)
{
    const auto file =
        vst3Folder.getChildFile (ProductLayout::bundleName).getChildFile (BundleLayout::descriptionPath (description));
    juce::MemoryBlock bytes;

    // A bundle's description is a plain file of its own: a link in its place is not followed.
    if (! SmallFile::read (file, maxDescriptionSize, bytes, SmallFile::Links::refuse))
        return {};

    return description == BundleLayout::Description::propertyList ? fromPropertyList (bytes.getData(), bytes.getSize())
                                                                  : fromModuleInfo (bytes.getData(), bytes.getSize());
}
