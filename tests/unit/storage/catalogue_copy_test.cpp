// The program's copy of the catalogue in Windows/: seeded when missing,
// replaced when it is what a release wrote, kept when the user changed it,
// and never seen half written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage/catalogue_copy.h"
#include "platform/storage/prefix.h"
#include "platform/storage/sha256.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_prefix.h"

namespace {

// The two catalogues differ only in the country text, which is enough to give them different
// hashes.
constexpr char kEarlier[] = "Europe,Federal Republic of Germany,Helgoland,100,298500,762,492\n";
constexpr char kBundled[] = "Europe,Germany,Helgoland,100,298500,762,492\n";

std::string CopyPath(const TempPrefix& prefix) { return prefix.Path() + "/Windows/DGPSSites.csv"; }
// Holds the hash of the copy the program last put in place, as hex digits and a newline.
std::string RecordPath(const TempPrefix& prefix) { return prefix.Path() + "/Windows/.DGPSSites.csv.bundled"; }

}  // namespace

// The lengths sit around SHA-256's 64-byte block. 56 bytes plus the 1-byte end mark and the 8-byte
// length make 65, so a second block is needed. A million bytes fill exactly 15625 blocks, which
// leaves the padding a block of its own.
TEST(Sha256, KnownDigests) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first padding block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input.size() << " bytes";
}

// A copy counts as the program's own when its hash is in the record or in the release's list. In
// the last case both hold the hash of kEarlier, but the added line changes the copy's hash, so
// neither matches and the copy is kept.
TEST(CatalogueCopy, ReplacedOnlyWhenAReleaseWroteIt) {
    const std::string earlierHash = Sha256Hex(kEarlier);
    const struct {
        const char* legend;
        std::string copy;     // in Windows/ before the start; empty: none
        std::string record;   // .DGPSSites.csv.bundled before the start
        // One hash to a line; text may follow it, as in the "abc1234" case.
        std::string hashes;   // what the release knows it bundled before
        kvECatalogueCopy seen;
        // What the copy holds after the start. It also selects the checks below: equal to kBundled
        // means put in place or already there, anything else means kept.
        std::string after;
    } cases[] = {
        {"missing", "", "", "", kvECatalogueCopy::Missing, kBundled},
        {"the bundled one", kBundled, "", "", kvECatalogueCopy::Current, kBundled},
        {"an earlier release's", kEarlier, "", "0000\n" + earlierHash + "  abc1234\n", kvECatalogueCopy::Earlier,
         kBundled},
        {"what this program last wrote", kEarlier, earlierHash + "\n", "", kvECatalogueCopy::Earlier, kBundled},
        {"changed by the user", std::string(kEarlier) + "Europe,Mine,Mine,100,300000,1,2\n", earlierHash + "\n",
         earlierHash + "\n", kvECatalogueCopy::Changed, std::string(kEarlier) + "Europe,Mine,Mine,100,300000,1,2\n"},
    };
    for (const auto& c : cases) {
        TempPrefix prefix;
        std::filesystem::create_directories(prefix.Path() + "/Windows");
        if (!c.copy.empty()) WriteFileText(CopyPath(prefix), c.copy);
        if (!c.record.empty()) WriteFileText(RecordPath(prefix), c.record);
        // Has to come before EnsurePrefix, which may replace the copy and so change the answer.
        EXPECT_EQ(ExamineCatalogueCopy(prefix.Path() + "/Windows", kBundled, c.hashes), c.seen) << c.legend;
        ASSERT_TRUE(EnsurePrefix(kBundled, c.hashes)) << c.legend;
        EXPECT_EQ(ReadFileText(CopyPath(prefix)), c.after) << c.legend;
        if (c.after == kBundled) {
            // The record is written even when the copy was already the bundled one and had no
            // record, as in the second case.
            EXPECT_EQ(ReadFileText(RecordPath(prefix)), Sha256Hex(kBundled) + "\n") << c.legend;
            EXPECT_EQ(ExamineCatalogueCopy(prefix.Path() + "/Windows", kBundled, c.hashes), kvECatalogueCopy::Current);
        } else {
            EXPECT_NE(prefix.DebugLog().find("is not a catalogue this program wrote, kept as it is"),
                      std::string::npos)
                << prefix.DebugLog();
        }
        std::size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(prefix.Path() + "/Windows"))
            entries += entry.exists() ? 1 : 0;
        // A copy in place has its record beside it, so two entries. A kept copy counts one, plus
        // the record if the case began with one; the start adds none.
        EXPECT_EQ(entries, c.after == kBundled ? 2u : 1u + !c.record.empty()) << c.legend << ": no temporary left";
    }
}

// The hash of this file is passed as a known release, so in Windows/ it would be replaced. Only
// its folder keeps it.
TEST(CatalogueCopy, MyDeviceIsNeverWritten) {
    TempPrefix prefix;
    std::filesystem::create_directories(prefix.Path() + "/MyDevice");
    WriteFileText(prefix.Path() + "/MyDevice/DGPSSites.csv", kEarlier);
    ASSERT_TRUE(EnsurePrefix(kBundled, Sha256Hex(kEarlier)));
    EXPECT_EQ(ReadFileText(prefix.Path() + "/MyDevice/DGPSSites.csv"), kEarlier);
}

// A prefix that cannot be written starts with the earlier copy, as before.
TEST(CatalogueCopy, AnEarlierCopyThatCannotBeReplacedStays) {
    TempPrefix prefix;
    // Declared after prefix and so destroyed before it, which ends the disk before the folder that
    // contains it.
    SmallTmpfs disk(prefix.Path() + "/small", 1 << 20);
    if (!disk.Available()) GTEST_SKIP() << disk.Why();
    ::setenv("OSTREL_PREFIX", disk.Path().c_str(), 1);
    // The folders and the earlier copy have to be made while the disk can still be written.
    for (const char* folder : {"/MyDevice", "/Windows", "/dosdevices", "/objects"})
        std::filesystem::create_directories(disk.Path() + folder);
    WriteFileText(disk.Path() + "/Windows/DGPSSites.csv", kEarlier);
    ASSERT_TRUE(disk.SetReadOnly(true));
    std::string problem;
    // The hash marks the copy as replaceable, so the start tries to write and fails. It still
    // reports success, because an older catalogue is there to use.
    EXPECT_TRUE(EnsurePrefix(kBundled, Sha256Hex(kEarlier), &problem)) << problem;
    EXPECT_EQ(ReadFileText(disk.Path() + "/Windows/DGPSSites.csv"), kEarlier);
    EXPECT_NE(prefix.DebugLog().find("Read-only file system, the earlier catalogue stays"), std::string::npos)
        << prefix.DebugLog();
}

// Readers that open the copy while starts replace it see one file or the
// other, whole.
TEST(CatalogueCopy, ReadersSeeAWholeFileDuringReplacement) {
    TempPrefix prefix;
    std::string earlier, bundled;
    // "Old" and "New" have the same length, so a mix of the two files would have the right size;
    // every line differs, so comparing the whole text reveals it.
    for (int line = 0; line < 20000; ++line) {
        earlier += "Europe,Old,Station " + std::to_string(line) + ",100,300000,1,2\n";
        bundled += "Europe,New,Station " + std::to_string(line) + ",100,300000,1,2\n";
    }
    std::filesystem::create_directories(prefix.Path() + "/Windows");
    // The readers share these two atomics with the main thread. The two texts need no lock, as
    // nothing changes them once the readers run.
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 4; ++reader)
        readers.emplace_back([&] {
            while (!done) {
                const std::string seen = ReadFileText(CopyPath(prefix));
                // An empty read is not counted, since the readers start before the first copy
                // exists.
                if (!seen.empty() && seen != earlier && seen != bundled) ++torn;
            }
        });
    const std::string hashes = Sha256Hex(earlier) + "\n";
    for (int round = 0; round < 20; ++round) {
        // Written under another name and renamed into place, so that the test's own step cannot
        // show the readers half a file. Each round then gives EnsurePrefix an earlier copy to
        // replace again.
        WriteFileText(CopyPath(prefix) + ".put", earlier);
        std::filesystem::rename(CopyPath(prefix) + ".put", CopyPath(prefix));
        ASSERT_TRUE(EnsurePrefix(bundled, hashes));
        ASSERT_EQ(ReadFileText(CopyPath(prefix)), bundled);
    }
    // The readers loop until this is set, so joining them first would never return.
    done = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(torn, 0);
}
