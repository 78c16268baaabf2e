/*
 * An exception that carries its message both as JUCE text and as UTF-8 for what().
 */
#pragma once

#include <exception>
#include <juce_core/juce_core.h>

/** An exception that carries a user-facing message. */
class string_exception : public std::exception
{
public:
    explicit string_exception (const juce::String& text)
        : message (text)
        , utf8 (text.toStdString())
    {
    }

    const char* what() const noexcept override { return utf8.c_str(); }

    const juce::String& getMessage() const noexcept { return message; }

private:
    juce::String message;
    /* Kept as a member so the pointer that what() returns stays valid while the exception lives. */
    std::string utf8;
};
