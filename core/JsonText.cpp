/*
 * Turns a juce::var into JSON text. write dispatches on the var's kind and recurses into arrays
 * and objects through writeMembers. writeMembers puts members on one line separated by ", ", or
 * one per line indented two spaces deeper per level. Strings go through writeString, which escapes
 * quotes, backslashes and control characters and replaces surrogate or out-of-range code points
 * with U+FFFD. All output collects in one MemoryOutputStream, returned as UTF-8.
 */
#include "core/JsonText.h"

namespace
{
constexpr int indentStep = 2;

void writeEscaped (juce::MemoryOutputStream& out, juce::juce_wchar c)
{
    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
}

void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    out << '"';

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            case '\b':
                out << "\\b";
                break;
            case '\f':
                out << "\\f";
                break;
            case '\n':
                out << "\\n";
                break;
            case '\r':
                out << "\\r";
                break;
            case '\t':
                out << "\\t";
                break;
            default:
                // Control characters are escaped so that the text stays one line and safe on a terminal; U+2028
                // and U+2029 end a line for JavaScript and some editors.
                if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029)
                    writeEscaped (out, c);
                else if ((c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
                    writeEscaped (out, 0xfffd);
                else if (c < 0x80)
                    out << (char) c;
                else
                    out.appendUTF8Char (c); // escaped as two surrogates, JUCE would read it back wrong
                break;
        }
    }

    out << '"';
}

void write (juce::MemoryOutputStream& out, const juce::var& value, int indent, bool oneLine);

void writeSpaces (juce::MemoryOutputStream& out, int count) { out.writeRepeatedByte (' ', (size_t) count); }

/** The members of an object or an array between their brackets; each writes its own member. */
template <typename WriteMember>
void writeMembers (juce::MemoryOutputStream& out, int count, int indent, bool oneLine, char open, char close,
                   WriteMember&& writeMember)
{
    out << open;

    for (int i = 0; i < count; ++i)
    {
        // A comma goes before every member except the first: [1,2] on one line is "[1, 2]", and
        // otherwise "[\n  1,\n  2\n]".
        out << (i == 0 ? "" : (oneLine ? ", " : ","));

        if (! oneLine)
        {
            out << "\n";
            writeSpaces (out, indent + indentStep);
        }

        writeMember (i);
    }

    // An empty container gets no line break, giving "[]" or "{}" even in multi-line mode.
    if (! oneLine && count > 0)
    {
        out << "\n";
        writeSpaces (out, indent);
    }

    out << close;
}

void write (juce::MemoryOutputStream& out, const juce::var& value, int indent, bool oneLine)
{
    if (value.isString())
    {
        writeString (out, value.toString());
    }
    else if (value.isBool())
    {
        out << ((bool) value ? "true" : "false");
    }
    else if (value.isInt() || value.isInt64())
    {
        // Plain ints and int64s both print as 64-bit decimal.
        out << juce::String ((juce::int64) value);
    }
    else if (value.isDouble())
    {
        // JUCE's own number format, which writes null for what is not finite.
        out << juce::JSON::toString (value);
    }
    else if (const auto* array = value.getArray())
    {
        writeMembers (out, array->size(), indent, oneLine, '[', ']',
                      [&] (int i) { write (out, array->getReference (i), indent + indentStep, oneLine); });
    }
    else if (auto* object = value.getDynamicObject())
    {
        const auto& properties = object->getProperties();
        writeMembers (out, properties.size(), indent, oneLine, '{', '}',
                      [&] (int i)
                      {
                          // Keys come out in the object's property order, escaped as strings.
                          writeString (out, properties.getName (i).toString());
                          out << ": ";
                          write (out, properties.getValueAt (i), indent + indentStep, oneLine);
                      });
    }
    else
    {
        // Any other kind of var, such as void or undefined, is written as null.
        out << "null";
    }
}
} // namespace

juce::String JsonText::toString (const juce::var& value, bool allOnOneLine)
{
    // 1024 is only the starting capacity; the stream grows as needed.
    juce::MemoryOutputStream out (1024);
    write (out, value, 0, allOnOneLine);
    // Reading the bytes back as UTF-8 matches appendUTF8Char, which wrote every non-ASCII
    // character.
    return out.toUTF8();
}
