#pragma once
// A small tmpfs of the test's own, so a test can fill a file system or make
// it read-only (as root, chmod does neither). It is mounted in a mount
// namespace of this test process alone, which must still have one thread
// when it is made. Where that is not allowed, Available() is false and
// Why() says why, for GTEST_SKIP.
#include <cstddef>
#include <string>

class SmallTmpfs {
public:
    SmallTmpfs(std::string path, std::size_t bytes);
    ~SmallTmpfs();  // unmounts
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Available() const { return mounted; }
    const std::string& Why() const { return why; }
    const std::string& Path() const { return path; }

    // Writes a filler file until no byte is left; Free removes it.
    void Fill();
    void Free();
    bool SetReadOnly(bool readOnly);

private:
    std::string path;
    std::string options;
    std::string why;
    bool mounted = false;
};
