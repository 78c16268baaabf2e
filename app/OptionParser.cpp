/*
 * Finds where the command stands among the arguments and reads the options that follow it.
 * commandIndex walks the leading options and steps over the value of each one listed in
 * optionsWithValue. parse then goes through the command's own arguments, taking a value either
 * from after "=" or from the next argument, and collects flags, the help request, the first
 * unknown argument and the first problem. Later unknowns or problems never replace the first ones.
 */
#include "app/OptionParser.h"

#include <optional>

const juce::StringArray& OptionParser::optionsWithValue()
{
    static const juce::StringArray options{ "--vst3-folder", "--max-folder", "--data-folder", "--report" };
    return options;
}

bool OptionParser::isHelp (const juce::String& arg) { return arg == "--help" || arg == "-h"; }

int OptionParser::commandIndex (const juce::StringArray& args)
{
    int i = 0;

    // Each option moves the index on by one, and an option that takes a value moves it on by two;
    // e.g. {"--report", "out.json", "verify"} goes 0 → 2 and stops at "verify".
    while (i < args.size() && args[i].startsWithChar ('-'))
        i += optionsWithValue().contains (args[i]) ? 2 : 1;

    // An option that takes a value but comes last steps one past the end; e.g. {"--report"} gives
    // 2, which jmin brings back to 1.
    return juce::jmin (i, args.size());
}

OptionParser::Options OptionParser::parse (const juce::StringArray& args, const juce::StringArray& allowedFlags,
                                           const juce::StringArray& withValue)
{
    Options options;

    // Starts at 1 because args[0] is the command.
    for (int i = 1; i < args.size(); ++i)
    {
        auto arg = args[i];
        std::optional<juce::String> value;

        // --name=value, as GNU programs take it; the value may then begin with "-".
        if (arg.startsWith ("--") && arg.containsChar ('='))
        {
            // The value is taken before arg is cut, since cutting arg drops the text after "=".
            value = arg.fromFirstOccurrenceOf ("=", false, false);
            arg = arg.upToFirstOccurrenceOf ("=", false, false);
        }

        if (withValue.contains (arg))
        {
            // The next argument, unless it is missing or another option: "--vst3-folder --json" must not install
            // into a folder named --json.
            if (! value && i + 1 < args.size() && ! args[i + 1].startsWithChar ('-'))
                value = args[++i];

            // An empty value such as "--report=" counts as missing too.
            if (! value || value->isEmpty())
            {
                if (options.problem.isEmpty())
                    options.problem = arg + " needs a folder (" + arg + " DIR or " + arg
                                      + "=DIR; a folder whose name begins with \"-\" only in the second form).";
            }
            else
            {
                options.values.set (arg, *value);
            }
        }
        else if (value)
        {
            // An option that takes no value but was given one with "=" is recorded as typed,
            // "=value" included.
            if (options.unknown.isEmpty())
                options.unknown = args[i];
        }
        else if (allowedFlags.contains (arg))
            options.flags.addIfNotAlreadyThere (arg);
        else if (isHelp (arg))
            options.help = true;
        else if (options.unknown.isEmpty())
            options.unknown = arg;
    }

    return options;
}
