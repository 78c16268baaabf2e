#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace datatest
{
/** The product, played by a second process (tests/data/product.py) that keeps its own connection to the
    product database open and obeys one command at a time. */
class ProductProcess final
{
public:
    ProductProcess()
    {
        // A product that died must not take the test down with it when a command is sent.
        signal (SIGPIPE, SIG_IGN);
        int toChild[2], fromChild[2];

        if (pipe (toChild) != 0 || pipe (fromChild) != 0)
            return;

        const auto script = juce::String (KORVID_SOURCE_DIR) + "/tests/data/product.py";
        pid = fork();

        if (pid == 0)
        {
            dup2 (toChild[0], 0);
            dup2 (fromChild[1], 1);
            ::close (toChild[1]);
            ::close (fromChild[0]);
            execlp ("python3", "python3", "-u", script.toRawUTF8(), (char*) nullptr);
            _exit (127);
        }

        ::close (toChild[0]);
        ::close (fromChild[1]);
        in = fdopen (toChild[1], "w");
        out = fdopen (fromChild[0], "r");
    }

    ~ProductProcess()
    {
        if (in != nullptr)
        {
            fputs ("quit\n", in);
            fclose (in);
        }

        if (out != nullptr)
            fclose (out);

        if (pid > 0)
        {
            int status = 0;
            waitpid (pid, &status, 0);
        }
    }

    /** Sends one command; the answer's result on success, "err: " + the error text otherwise. */
    juce::String ask (const juce::String& command)
    {
        if (in == nullptr || out == nullptr)
            return "err: no product process";

        fputs ((command + "\n").toRawUTF8(), in);
        fflush (in);

        std::string line;
        char buffer[4096];

        while (fgets (buffer, sizeof (buffer), out) != nullptr)
        {
            line += buffer;

            if (! line.empty() && line.back() == '\n')
                break;
        }

        const auto text = juce::String::fromUTF8 (line.c_str()).trimCharactersAtEnd ("\n");

        if (text.startsWith ("ok\t"))
            return text.substring (3);

        return "err: " + (text.isEmpty() ? juce::String ("the product process ended") : text.substring (4));
    }

    /** Opens the product's connection: "wal", "delete" (a rollback journal) or "ro" (read-only). */
    void open (const juce::File& file, const juce::String& mode)
    {
        ASSERT_EQ (ask ("open\t" + file.getFullPathName() + "\t" + mode), "") << mode;
    }

    /** Runs one statement; fails the test when the product reports an error. */
    juce::String sql (const juce::String& statement)
    {
        const auto result = ask ("sql\t" + statement);
        EXPECT_FALSE (result.startsWith ("err: ")) << statement << ": " << result;
        return result;
    }

    /** Waits until the process has ended (after a crash command). */
    void waitForEnd()
    {
        if (pid > 0)
        {
            int status = 0;
            waitpid (pid, &status, 0);
            pid = -1;
        }
    }

private:
    pid_t pid = -1;
    FILE* in = nullptr;
    FILE* out = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ProductProcess)
};
} // namespace datatest
