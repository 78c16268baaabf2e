#pragma once

#include <juce_core/juce_core.h>

/** Reads a command's arguments: where the command stands among them, its flags, and the values of the options that
    take one (the next argument, or the text after "=" in the same one). */
class OptionParser final
{
public:
    /** The command's options: flags, and values after the options that take one. */
    struct Options
    {
        juce::StringArray flags;
        juce::StringPairArray values;
        juce::String unknown;
        /** Why the options cannot be used as given (a value missing or empty); empty when they can. */
        juce::String problem;
        bool help = false;
    };

    /** The options that take a value. A function, so that the command table of another file can be made from it
        before main(). */
    static const juce::StringArray& optionsWithValue();

    static bool isHelp (const juce::String& arg);

    /** Where the command is among the arguments: the first one that is neither an option nor an option's value;
        args.size() when there is none. */
    static int commandIndex (const juce::StringArray& args);

    /** The options of args (args[0] is the command): the allowed flags, and values for the options withValue. */
    static Options parse (const juce::StringArray& args, const juce::StringArray& allowedFlags,
                          const juce::StringArray& withValue);

    OptionParser() = delete;
};
