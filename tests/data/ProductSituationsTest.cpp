/*
 * Runs the installer's database step while a second process, standing in for the product, keeps
 * its own connection to the database, once for each situation in a table. Each situation's prepare
 * sets the database and that process up and returns the committed rows the backup must hold. The
 * step then runs, and the test checks its outcome, the backup's integrity and the file names in
 * the backup folder. It also checks that only the two install keys changed and that the product's
 * connection still works. Every situation starts from a freshly made database, but the backup
 * listing checked after the loop is the one the last situation leaves.
 */
#include "data/DatabaseStep.h"
#include "tests/data/DataTestSupport.h"
#include "tests/data/ProductProcess.h"

#include <thread>

using namespace datatest;

namespace
{
using Outcome = DatabaseStep::Outcome;

/** The installer's database step while the product, a second process, uses its database. */
class ProductSituationsTest : public StepFixture
{
protected:
    /** Waits until the product's writer has committed a few times. */
    static void waitForCommits (ProductProcess& product, int count)
    {
        // Polls the product's commit counter every 10 ms, 500 times at most (about 5 s), and then
        // asserts once so that a writer that never got going fails here.
        for (int i = 0; i < 500 && product.ask ("commits").getIntValue() < count; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        ASSERT_GE (product.ask ("commits").getIntValue(), count);
    }

    /** Only numbered backups stand in the backup folder: no journal, -wal, -shm or temporary file. */
    void expectOnlyBackups (const char* name) const
    {
        for (const auto& file : backupFolderFiles())
        {
            // Takes the text between the fixed prefix and the last .bak: a name ending in _12.bak
            // gives 12. A -journal, -wal or -shm name fails the .bak ending, and a temporary name
            // fails the digits.
            const auto digits =
                file.fromFirstOccurrenceOf ("Korvid_", false, false).upToLastOccurrenceOf (".bak", false, false);
            EXPECT_TRUE (file.startsWith ("Korvid_") && file.endsWith (".bak") && digits.containsOnly ("0123456789"))
                << name << ": " << file;
        }
    }
};

struct Situation
{
    const char* name;
    /** Sets the database and the product up; returns the committed state the backup must hold (empty when the
        product keeps committing, so that no single state is known in advance). */
    std::function<juce::StringArray (ProductProcess&)> prepare;
    // The outcome the step must report in this situation.
    Outcome outcome;
    // Whether the product inserts a row after the step, to show its connection can still write.
    bool productWritesAfterwards;
    // When set, no exact state is known in advance, so the backup is checked for one consistent
    // moment instead of for exact rows.
    bool productKeepsCommitting;
};
} // namespace

TEST_F (ProductSituationsTest, BackupAndRecordWhileTheProductUsesItsDatabase)
{
    const auto db = dbFile();
    // Reads the database as the comparisons below read it, through whatever journal or -wal file
    // is present.
    const auto live = [db] { return contentOf (db, false, true); };

    const std::vector<Situation> situations{
        { "WAL database whose last commits are only in the -wal file, the product's connection open",
          [&] (ProductProcess& product)
          {
              product.open (db, "wal");

              for (int i = 0; i < 3; ++i)
                  product.sql ("insert into Notes values ('in the wal only')");

              product.sql ("update Tally set Count = 3");
              // The -wal file holds data and the main file alone differs from the live view, so a
              // backup that copied only the main file would lose the last commits.
              EXPECT_GT (juce::File (db.getFullPathName() + "-wal").getSize(), 0);
              EXPECT_NE (contentOf (db), live()) << "the main file alone lacks the last commits";
              return live();
          },
          Outcome::recorded, true, false },
        { "WAL database, the product committing all the time",
          [&] (ProductProcess& product)
          {
              product.open (db, "wal");
              // An empty answer means the product accepted the command; its writer then commits in
              // the background.
              EXPECT_EQ (product.ask ("writer\tstart"), "");
              waitForCommits (product, 20);
              // An empty list, because the content keeps moving while the step runs.
              return juce::StringArray();
          },
          Outcome::recorded, true, true },
        { "rollback-journal database, the product committing all the time",
          [&] (ProductProcess& product)
          {
              product.open (db, "delete");
              EXPECT_EQ (product.ask ("writer\tstart"), "");
              waitForCommits (product, 20);
              return juce::StringArray();
          },
          Outcome::recorded, true, true },
        { "an exclusive lock held past the busy timeout",
          [&] (ProductProcess& product)
          {
              product.open (db, "delete");
              // Captured before the lock, so that the backupFailed branch can check that nothing
              // of the product's data changed.
              const auto state = live();
              // The exclusive transaction stays open through the step, so the step's backup waits
              // past its busy timeout and must give up.
              product.sql ("begin exclusive");
              return state;
          },
          Outcome::backupFailed, true, false },
        { "database opened read-only by the product",
          [&] (ProductProcess& product)
          {
              product.open (db, "ro");
              // The read-only connection can still read, so the step must work next to a reader
              // that never writes.
              EXPECT_EQ (product.sql ("select count(*) from MidiTargetDevices"), "1");
              return live();
          },
          Outcome::recorded, false, false },
        { "hot rollback journal left by a crashed product",
          [&] (ProductProcess& product)
          {
              const auto committed = live();
              {
                  // The crashing process lives in its own scope and is reaped by waitForEnd, so
                  // the hot journal it leaves is on disk before the product opens the file.
                  ProductProcess crashing;
                  crashing.ask ("crash\t" + db.getFullPathName());
                  crashing.waitForEnd();
              }
              EXPECT_GT (juce::File (db.getFullPathName() + "-journal").getSize(), 0) << "a hot journal";
              product.open (db, "delete");
              // The rows from before the crash are the reference, because the first writer rolls
              // the hot journal back to them.
              return committed;
          },
          Outcome::recorded, true, false },
        { "lowered max_backups over an existing series",
          [&] (ProductProcess& product)
          {
              product.open (db, "delete");
              product.sql ("update Settings set Value = '5' where Name = 'max_backups'");
              // Backups 1 to 7 get modification times an hour ago, one second apart, so 1 is the
              // oldest and 7 the newest.
              const auto start = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

              for (int n = 1; n <= 7; ++n)
              {
                  const auto file = backupFolder().getChildFile ("Korvid_" + juce::String (n) + ".bak");
                  file.replaceWithText ("earlier state " + juce::String (n));
                  file.setLastModificationTime (start + juce::RelativeTime::seconds (n));
              }

              // The check after the loop expects exactly the five names 1, 4, 5, 6 and 7 once the
              // limit has dropped to 5.
              valueFile().replaceWithText ("7");
              return live();
          },
          Outcome::recorded, true, false },
    };

    for (const auto& s : situations)
    {
        // Each situation starts from a fresh root and database, so none of them inherits files
        // from the one before.
        root.deleteRecursively();
        makeProductDatabase();
        // Notes and Notes' tally are the product's moving data while it keeps committing.
        for (int i = 0; i < 50; ++i)
            RawDb (db).exec ("insert into MidiTargetParameters values (1, " + juce::String (i) + ", 'p', 1)");

        // A new product process for each situation; at the end of the iteration its destructor
        // sends quit and reaps it.
        ProductProcess product;
        const auto committed = s.prepare (product);
        // These tables are left out of the content comparison while the product writes to them.
        const juce::StringArray moving =
            s.productKeepsCommitting ? juce::StringArray ("Notes", "Tally") : juce::StringArray();
        // A crashed product's journal is rolled back by the first writer, so the committed state is the reference.
        auto productData = s.productKeepsCommitting ? contentOf (db, true, true, moving) : committed;

        // Removes from the end so that the indices still to be visited stay valid.
        for (int i = productData.size(); --i >= 0;)
            if (! s.productKeepsCommitting && productData[i].startsWith ("  install_path_"))
                productData.remove (i);
        // Snapshots for the backupFailed branch, which requires both to be unchanged.
        const auto filesBefore = backupFolderFiles();
        const auto numberBefore = valueFile().loadFileAsString();

        const auto outcome = DatabaseStep::afterInstall ("/new/vst3", "/new/max").outcome;
        EXPECT_EQ (outcome, s.outcome) << s.name;

        if (s.productKeepsCommitting)
        {
            // The stop command answers with the number of commits; more than 20 means the writer
            // kept committing through the step.
            EXPECT_GT (product.ask ("writer\tstop").getIntValue(), 20) << s.name;
        }

        if (s.outcome == Outcome::backupFailed)
        {
            // The product's exclusive transaction survived the failed step and can still commit.
            EXPECT_EQ (product.sql ("commit"), "") << s.name << ": the product's connection keeps working";
            EXPECT_EQ (backupFolderFiles(), filesBefore) << s.name << ": nothing at the final name, no temporary file";
            EXPECT_EQ (valueFile().loadFileAsString(), numberBefore) << s.name << ": the number is kept";
            EXPECT_EQ (live(), committed) << s.name << ": nothing of the product's data changed";

            const auto entries = logEntries();
            // A failed backup must leave a log entry from createBackup.
            EXPECT_TRUE (std::any_of (entries.begin(), entries.end(),
                                      [] (const auto& e) { return e.first == "DatabaseKorvid.createBackup"; }))
                << s.name;
            // A failed step has made no backup, so none of the checks below apply.
            continue;
        }

        // The backup to check is named by the number the step recorded.
        const auto number = valueFile().loadFileAsString();
        const auto backup = backupFolder().getChildFile ("Korvid_" + number + ".bak");
        EXPECT_EQ (integrityOf (backup), "ok") << s.name;
        expectOnlyBackups (s.name);

        if (s.productKeepsCommitting)
        {
            const auto notes = valueOf (backup, "select count(*) from Notes");
            EXPECT_GT (notes.getIntValue(), 0) << s.name;
            // Tally's count equals the number of Notes rows only in a committed state, so this
            // shows the backup is one moment and not a mix of two.
            EXPECT_EQ (valueOf (backup, "select Count from Tally"), notes) << s.name << ": one committed moment";
            // The backup still holds the earlier install path, so it was taken before the step
            // wrote its record.
            EXPECT_EQ (valueOf (backup, "select Value from Settings where Name = 'install_path_max'"), "/earlier/max")
                << s.name << ": taken before the step wrote";
        }
        else
        {
            // Without concurrent writes the backup must hold exactly the committed rows.
            EXPECT_EQ (contentOf (backup), committed) << s.name << ": every committed row";
        }

        // Joined into one string each, so a mismatch prints as two readable blocks.
        EXPECT_EQ (contentOf (db, true, true, moving).joinIntoString ("\n"), productData.joinIntoString ("\n"))
            << s.name << ": nothing but the two install keys changed";
        EXPECT_EQ (product.sql ("select Value from Settings where Name = 'install_path_max'"), "/new/max")
            << s.name << ": the product's connection keeps working and sees the record";
        EXPECT_EQ (product.sql ("select Value from Settings where Name = 'install_path_plugin'"), "/new/vst3")
            << s.name;

        if (s.productWritesAfterwards)
        {
            EXPECT_EQ (product.sql ("insert into Notes values ('after the installer')"), "") << s.name;
        }

        // No rollback journal may remain, including in the case that started with a hot journal.
        EXPECT_FALSE (juce::File (db.getFullPathName() + "-journal").exists()) << s.name;
    }

    // Reads the folder the last situation left, so the lowered-limit situation must stay last in
    // the table.
    EXPECT_EQ (backupFolderFiles(),
               juce::StringArray ("Korvid_1.bak", "Korvid_4.bak", "Korvid_5.bak", "Korvid_6.bak", "Korvid_7.bak"))
        << "the lowered limit keeps the newest five";
}
