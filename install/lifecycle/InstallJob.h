#pragma once

#include "data/DatabaseStep.h"
#include "install/engine/InstallOutcome.h"
#include "install/engine/InstallProgress.h"
#include "install/engine/InstallRequest.h"

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

/** One whole installation: the files, then, after a success, the product database step. Runs on a thread of
    its own, or on the caller's, and needs no window; progress and the stage can be read from any thread. */
class InstallJob final
{
public:
    /** Puts the files in place; the product's engine unless a test replaces it. */
    using Engine = std::function<InstallOutcome (const InstallRequest&, const InstallProgress&)>;

    /** Records the installation in the product database; the product's step unless a test replaces it. */
    using DatabaseWork =
        std::function<DatabaseStep::Result (const juce::String& pluginPath, const juce::String& maxPath)>;

    /** Where a run is. */
    enum class Stage
    {
        idle,
        files,
        database,
        finished
    };

    /** How a run ended: the files' outcome, and the database step's after the files were placed. */
    struct Result
    {
        InstallOutcome files;
        std::optional<DatabaseStep::Result> database;
        /** Another installation held the lock on the same folders or database: nothing was changed. */
        bool busy = false;
    };

    InstallJob();

    /** Waits for a run that is still going: its thread writes into this object. */
    ~InstallJob();

    Engine engine;
    DatabaseWork databaseStep;

    /** Starts a run on a thread of its own; false while one is going or not yet finished. onFinished is called
        on that thread once both steps are done; then finish() hands the result over. */
    bool start (const InstallRequest& request, std::function<void()> onFinished);

    /** Waits for the started run to end and hands its result over. */
    Result finish();

    /** Runs both steps on the calling thread. Both run under one InstallLock of the request's folders. */
    Result run (const InstallRequest& request);

    /** True from start() until finish(). */
    bool isRunning() const noexcept { return worker.joinable(); }

    Stage getStage() const noexcept { return stage.load(); }
    uint64_t getBytesWritten() const noexcept { return bytesWritten.load (std::memory_order_relaxed); }
    uint64_t getBytesTotal() const noexcept { return bytesTotal.load (std::memory_order_relaxed); }

private:
    Result runSteps (const InstallRequest& request);

    std::atomic<Stage> stage{ Stage::idle };
    std::atomic<uint64_t> bytesWritten{ 0 }, bytesTotal{ 0 };
    std::thread worker;
    Result result; // written by the run's thread, read only after joining it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstallJob)
};
