// The file reader and the file search under the site catalogue, on real
// files in the test's prefix.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "platform/storage/file.h"
#include "platform/storage/find_files.h"
#include "tests/unit/sites/site_files.h"

namespace {

// Bytes that differ from one position to the next, so a skipped or doubled
// byte at a buffer boundary shows.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    // i * 7 alone repeats every 256 bytes; adding i / 251 shifts the sequence after each 251. Byte
    // 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1, so blocks 256 bytes apart differ.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

struct Found {
    std::wstring name;
    DWORD attributes;
};

// Collects what a search yields, in the order it yields it. A search that cannot start gives an
// empty list, so callers that expect entries must check the size.
std::vector<Found> FindAll(const wchar_t* pattern) {
    std::vector<Found> found;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern, &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    // FindFirstFileW has already filled data with the first entry, so it is stored before
    // FindNextFileW is asked for another.
    do found.push_back({data.cFileName, data.dwFileAttributes});
    while (FindNextFileW(search, &data));
    // Read before FindClose, which could change the last error. Any other code would mean that the
    // search broke off and the list is incomplete.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return found;
}

}  // namespace

TEST(SiteFile, ByteByByteAndLargeReadsGiveTheFileAcrossBufferBoundaries) {
    TempPrefix prefix;
    const std::string bytes = Pattern(200'000);  // three refills of 64 KiB and a part
    PutFile(prefix, "MyDevice/data.bin", bytes);

    kvCFile file;
    ASSERT_TRUE(file.Open(L"\\MyDevice\\data.bin"));
    std::string read;
    // Reading 70,000 single bytes goes past the first 65,536, so the loop crosses a refill and
    // stops in the middle of the second buffer.
    unsigned char byte = 0;
    while (read.size() < 70'000 && file.Read(&byte, 1) == 1) read += static_cast<char>(byte);
    std::vector<char> chunk(150'000);  // more than a buffer past what is buffered: read directly
    // Only 130,000 bytes are left, so a request for 150,000 comes back short. Read runs before
    // append is entered, so chunk is filled by the time its bytes are copied, and the returned
    // count keeps its unused tail out.
    read.append(chunk.data(), file.Read(chunk.data(), static_cast<UINT>(chunk.size())));
    while (UINT got = file.Read(chunk.data(), 3)) read.append(chunk.data(), got);
    // EXPECT_TRUE on the comparison keeps a failure from printing both 200,000-byte strings; the
    // sizes are printed instead.
    EXPECT_TRUE(read == bytes) << "read " << read.size() << " of " << bytes.size() << " bytes";
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // Reading after Close gives 0 bytes, just as at the end of a file.
    EXPECT_EQ(file.Read(&byte, 1), 0u);
}

// The buffer is sized to the file when it is opened: a file that grows
// afterwards, and a larger one opened next through the same reader, are
// still read whole.
TEST(SiteFile, AFileThatGrowsAfterTheOpenAndALargerOneNextAreReadWhole) {
    TempPrefix prefix;
    const std::string bytes = Pattern(100'000);
    PutFile(prefix, "MyDevice/grows.bin", bytes.substr(0, 10));
    PutFile(prefix, "MyDevice/large.bin", bytes);
    // Reads one byte at a time, so whatever size the buffer has, it must be refilled correctly to
    // reach the end.
    const auto readAll = [](kvCFile& file) {
        std::string read;
        unsigned char byte = 0;
        while (file.Read(&byte, 1) == 1) read += static_cast<char>(byte);
        return read;
    };

    kvCFile file;
    ASSERT_TRUE(file.Open(L"\\MyDevice\\grows.bin"));
    PutFile(prefix, "MyDevice/grows.bin", bytes);  // same file, written over in place
    EXPECT_TRUE(readAll(file) == bytes);
    // Opened without a Close in between: the reader must drop the first file, and the buffer sized
    // for its 10 bytes must not cut the larger file short.
    ASSERT_TRUE(file.Open(L"\\MyDevice\\large.bin"));
    EXPECT_TRUE(readAll(file) == bytes);
}

TEST(SiteFile, OpenRefusesDirectoriesMissingFilesAndPathsOutOfThePrefix) {
    TempPrefix prefix;
    PutDirectory(prefix, "MyDevice/DGPSSites.csv");
    // Lies in the prefix but outside the device directories the other paths use; it is opened
    // below by its host path.
    PutFile(prefix, "secret.txt", "x");
    kvCFile file;
    struct Refused { const char* legend; const wchar_t* path; } refused[] = {
        {"a directory", L"\\MyDevice\\DGPSSites.csv"},
        {"a missing file", L"\\MyDevice\\missing.csv"},
        {"a path that climbs out", L"\\MyDevice\\..\\..\\etc\\passwd"},
        {"no path", nullptr},
    };
    // One reader serves all the cases, so each refusal must also leave it closed and ready for the
    // next Open.
    for (const auto& r : refused) {
        EXPECT_FALSE(file.Open(r.path)) << r.legend;
        EXPECT_FALSE(file.IsOpen()) << r.legend;
    }
    // OpenHostPath takes a path of the host system, not a device path, and the reader still works
    // after four refusals.
    EXPECT_TRUE(file.OpenHostPath(prefix.Path() + "/secret.txt"));
    EXPECT_TRUE(file.IsOpen());
}

// A FIFO may never send and /dev/zero never ends: only a regular file is a
// site file, and finding out must not block.
TEST(SiteFile, OnlyARegularFileOpensAndTheOthersDoNotHang) {
    TempPrefix prefix;
    const std::string device = PutDirectory(prefix, "MyDevice");
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain
    // blocking open would hang the test.
    ASSERT_EQ(::mkfifo((device + "/fifo.csv").c_str(), 0600), 0);
    // The link itself has an ordinary name in an ordinary directory, so the kind of file has to be
    // judged by what it points to.
    std::filesystem::create_symlink("/dev/zero", device + "/zero.csv");
    PutFile(prefix, "MyDevice/plain.csv", "A,B,C,100,300000,1,2\n");
    struct Case {
        const char* legend;
        const wchar_t* path;
        bool opens;
    } cases[] = {
        {"a FIFO without a writer", L"\\MyDevice\\fifo.csv", false},
        {"a link to /dev/zero", L"\\MyDevice\\zero.csv", false},
        {"a regular file", L"\\MyDevice\\plain.csv", true},
    };
    for (const Case& c : cases) {
        kvCFile file;
        EXPECT_EQ(file.Open(c.path), c.opens ? TRUE : FALSE) << c.legend;
    }
}

TEST(SiteFile, SkipIfNextTakesOnlyWhatIsThere) {
    kvCFile file;
    // The literal is in two pieces because a hex escape takes every hex digit that follows:
    // written together, \xBF would run on into the A.
    ASSERT_TRUE(file.OpenMemory("\xEF\xBB\xBF" "A,B"));
    // Differs from the start of the file in the third byte only. A refusal must consume nothing,
    // or the matching call after it would fail.
    EXPECT_FALSE(file.SkipIfNext("\xEF\xBB\xBE"));
    EXPECT_TRUE(file.SkipIfNext("\xEF\xBB\xBF"));
    unsigned char byte = 0;
    ASSERT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'A');
    kvCFile shortFile;
    // One byte that agrees with the mark but ends too soon: a partial match is no match.
    ASSERT_TRUE(shortFile.OpenMemory("\xEF"));
    EXPECT_FALSE(shortFile.SkipIfNext("\xEF\xBB\xBF"));
}

TEST(SiteFile, MemoryBytesReadAsAFile) {
    const std::string bytes = "A,B,C,100,300000,1,2\n";
    kvCFile file;
    ASSERT_TRUE(file.OpenMemory(bytes));
    // Asks for 5 bytes more than the 21 there are, so Read must return the count it delivered, not
    // the count requested.
    std::string read(bytes.size() + 5, '\0');
    EXPECT_EQ(file.Read(read.data(), static_cast<UINT>(read.size())), bytes.size());
    EXPECT_EQ(read.substr(0, bytes.size()), bytes);
    EXPECT_EQ(file.Read(read.data(), 1), 0u);
}

TEST(FileSearch, YieldsEntriesInNameOrderWithoutDotsAndMarksLinks) {
    TempPrefix prefix;
    std::string dir = PutDirectory(prefix, "MyDevice");
    PutFile(prefix, "MyDevice/b.csv", "");
    PutDirectory(prefix, "MyDevice/a");
    PutFile(prefix, "MyDevice/C.txt", "");
    // The targets are relative, so they resolve from the directory that holds the links. link-dir
    // is expected with the directory flag as well as the link flag, while link-dangling has no
    // target and gets the link flag alone.
    ASSERT_EQ(::symlink("a", (dir + "/link-dir").c_str()), 0);
    ASSERT_EQ(::symlink("b.csv", (dir + "/link-file").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir + "/link-dangling").c_str()), 0);
    PutFile(prefix, std::string("MyDevice/bad-\xff-name"), "");  // not UTF-8: no device name

    std::vector<Found> found = FindAll(L"\\MyDevice\\*.*");
    // The order is by character code, so the capital in C.txt comes before a. The name with the
    // byte FF is missing because the search is expected to leave it out.
    const Found expected[] = {
        {L"C.txt", FILE_ATTRIBUTE_NORMAL},
        {L"a", FILE_ATTRIBUTE_DIRECTORY},
        {L"b.csv", FILE_ATTRIBUTE_NORMAL},
        {L"link-dangling", FILE_ATTRIBUTE_REPARSE_POINT},
        {L"link-dir", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
        {L"link-file", FILE_ATTRIBUTE_REPARSE_POINT},
    };
    // Must stop the test on a mismatch, because the loop below indexes expected by the size of
    // found.
    ASSERT_EQ(found.size(), std::size(expected));
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].name, expected[i].name) << i;
        EXPECT_EQ(found[i].attributes, expected[i].attributes) << i;
    }
}

TEST(FileSearch, MasksMatchWithoutRegardToCase) {
    TempPrefix prefix;
    PutFile(prefix, "Windows/DGPSSites.csv", "");
    PutFile(prefix, "Windows/other.CSV", "");
    PutFile(prefix, "Windows/readme", "");
    // *.* matches readme too, although that name has no dot, which is why it counts 3. Each ?
    // stands for one character, and forward slashes work like backslashes.
    struct Mask { const wchar_t* pattern; std::size_t count; } masks[] = {
        {L"\\Windows\\*.*", 3}, {L"\\Windows\\*", 3}, {L"\\Windows\\*.csv", 2},
        {L"\\Windows\\dgpssites.csv", 1}, {L"\\Windows\\?eadm?", 1}, {L"\\Windows\\*.txt", 0},
        {L"/Windows/*.*", 3},
    };
    for (const auto& mask : masks) EXPECT_EQ(FindAll(mask.pattern).size(), mask.count) << mask.pattern;
}

TEST(FileSearch, FailuresReportTheirReason) {
    TempPrefix prefix;
    PutDirectory(prefix, "MyDevice/empty");
    WIN32_FIND_DATAW data;
    // In order: a directory with no entries, a directory that does not exist, a path with .. in
    // it, and a path with no mask after the last backslash. All of them report the same error, so
    // a caller cannot tell an empty directory from a missing one.
    for (const wchar_t* pattern : {L"\\MyDevice\\empty\\*.*", L"\\Nowhere\\*.*", L"\\MyDevice\\..\\*.*", L"\\MyDevice\\"}) {
        EXPECT_EQ(FindFirstFileW(pattern, &data), INVALID_HANDLE_VALUE) << pattern;
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << pattern;
    }
    PutFile(prefix, "MyDevice/one", "");
    HANDLE search = FindFirstFileW(L"\\MyDevice\\*.*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(search));  // a search is a handle like any other
    // The handle is gone after CloseHandle, so both search calls must reject it rather than use
    // the search it stood for.
    EXPECT_FALSE(FindNextFileW(search, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(search));
}
