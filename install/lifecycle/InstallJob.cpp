#include "install/lifecycle/InstallJob.h"

#include "core/TextValue.h"
#include "data/Log.h"
#include "install/engine/InstallLock.h"
#include "install/engine/InstallTransaction.h"
#include "install/engine/Receipt.h"

InstallJob::InstallJob()
    : engine ([] (const InstallRequest& request, const InstallProgress& progress)
              { return InstallTransaction (request).install (progress); })
    , databaseStep (&DatabaseStep::afterInstall)
{
}

InstallJob::~InstallJob()
{
    if (worker.joinable())
        worker.join();
}

bool InstallJob::start (const InstallRequest& request, std::function<void()> onFinished)
{
    if (worker.joinable())
        return false;

    stage = Stage::files;
    bytesWritten = 0;
    bytesTotal = 0;

    worker = std::thread (
        [this, request, onFinished = std::move (onFinished)]
        {
            result = runSteps (request);

            if (onFinished)
                onFinished();
        });

    return true;
}

InstallJob::Result InstallJob::finish()
{
    if (worker.joinable())
        worker.join();

    return std::exchange (result, {});
}

InstallJob::Result InstallJob::run (const InstallRequest& request)
{
    if (worker.joinable())
        return { { false, "An installation is already running." }, std::nullopt };

    return runSteps (request);
}

InstallJob::Result InstallJob::runSteps (const InstallRequest& request)
{
    Result outcome;
    stage = Stage::files;

    // Two installers on the same folders or database would trade each other's items and backups. The folders of
    // the last install count too: an item it left in another folder leaves with this install.
    // The receipt is where the scope keeps it: the machine's folder for all users, else the data folder.
    const auto dataRoot = request.recordFolder();
    juce::StringArray folders{ request.pluginPath, request.dataPath, dataRoot.getFullPathName() };

    if (request.withMaxDevice)
        folders.add (request.maxPath);

    if (const auto last = Receipt::read (dataRoot); last && last->checkFoldersForRoot().wasOk())
    {
        folders.add (last->vst3Folder.getFullPathName());

        if (last->hasItem (ProductItem::device))
            folders.add (last->maxFolder.getFullPathName());
    }

    const InstallLock lock (folders);

    if (! lock.isHeld())
    {
        outcome.files = { false, lock.whyNotHeld() };
        outcome.busy = lock.isHeldByAnother();
        stage = Stage::finished;
        return outcome;
    }

    try
    {
        if (engine)
            outcome.files = engine (request,
                                    [this] (uint64_t written, uint64_t total)
                                    {
                                        bytesTotal.store (total, std::memory_order_relaxed);
                                        bytesWritten.store (written, std::memory_order_relaxed);
                                    });
    }
    catch (const std::exception& e)
    {
        outcome.files = { false, TextValue::fromUtf8Lenient (e.what()) };
    }

    if (outcome.files.success && databaseStep)
    {
        stage = Stage::database;

        try
        {
            // Without the device, the Max folder an earlier install recorded stays as it is.
            outcome.database =
                databaseStep (request.pluginPath, request.withMaxDevice ? request.maxPath : juce::String());
        }
        catch (const std::exception& e)
        {
            outcome.database = DatabaseStep::Result{ DatabaseStep::Outcome::notRecorded,
                                                     TextValue::fromUtf8Lenient (e.what()), false };
        }

        // Only now is the install whole: until the receipt says so, an install of the same release is not
        // "unchanged", it still has the database step to do.
        if (outcome.database->succeeded())
            if (const auto noted = Receipt::noteDatabaseRecorded (dataRoot, request); noted.failed())
                Log::write (noted.getErrorMessage(), "InstallJob.run", LogEntryTyp::Warning, {});
    }

    stage = Stage::finished;
    return outcome;
}
